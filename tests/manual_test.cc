// The manual names every message velkin can print: each text of
// common/messages.h, read from the source itself so that a new message cannot
// be left out, must appear in the rendered manual.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string collapse_blanks(const std::string& text) {
  std::string collapsed;
  for (char c : text) {
    bool blank = c == ' ' || c == '\n' || c == '\t';
    if (blank && (collapsed.empty() || collapsed.back() == ' ')) continue;
    collapsed += blank ? ' ' : c;
  }
  return collapsed;
}

// The texts of every `constexpr char kName[] = "..." "...";` in `source`.
std::vector<std::string> message_texts(const std::string& source) {
  std::vector<std::string> texts;
  for (std::size_t at = source.find("constexpr char k"); at != std::string::npos;
       at = source.find("constexpr char k", at + 1)) {
    std::string text;
    bool quoted = false;
    // Up to the ';' that ends the declaration; a message may hold ';' itself.
    for (std::size_t i = source.find('=', at); i < source.size() && (quoted || source[i] != ';');
         ++i) {
      char c = source[i];
      if (c == '"') {
        quoted = !quoted;
      } else if (quoted && c == '\\') {
        char escaped = source[++i];
        text += escaped == 'n' ? '\n' : escaped;
      } else if (quoted) {
        text += c;
      }
    }
    texts.push_back(text);
  }
  return texts;
}

TEST(Manual, NamesEveryMessage) {
  if (access("/usr/bin/groff", X_OK) != 0) GTEST_SKIP() << "groff is not installed";
  std::FILE* rendering = popen("groff -t -man -Tascii -rHY=0 -P-cbou " VELKIN_MANUAL, "r");
  ASSERT_NE(rendering, nullptr);
  std::string rendered;
  char block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, rendering)) > 0;) {
    rendered.append(block, got);
  }
  ASSERT_EQ(pclose(rendering), 0);
  rendered = collapse_blanks(rendered);

  std::ifstream header(VELKIN_MESSAGES);
  std::vector<std::string> texts =
      message_texts({std::istreambuf_iterator<char>(header), std::istreambuf_iterator<char>()});
  ASSERT_GT(texts.size(), 20u);
  for (const std::string& text : texts) {
    // Each line of a message, each part around the name it is filled with.
    std::string parts = text;
    for (std::size_t at; (at = parts.find("%s")) != std::string::npos;) parts.replace(at, 2, "\n");
    for (std::size_t at = 0; at < parts.size();) {
      std::size_t end = parts.find('\n', at);
      if (end == std::string::npos) end = parts.size();
      std::string part = collapse_blanks(parts.substr(at, end - at));
      if (!part.empty() && part.front() == ' ') part.erase(0, 1);
      if (!part.empty() && part.back() == ' ') part.pop_back();
      if (part.size() > 1) {
        EXPECT_NE(rendered.find(part), std::string::npos) << part;
      }
      at = end + 1;
    }
  }
}

}  // namespace
