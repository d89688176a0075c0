// The browser's saved game: written through on every change, damage handled as on the
// desktop, refused writes kept in memory and retried.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/web/web_store.h"
#include "platform/store/file_store.h"

namespace {

// Stands in for the browser's storage: one saved string, a switch that refuses writes, a count of
// write attempts and the logged lines. Open hands WebStore three callbacks that capture this
// object, so a Browser must outlive the stores it opens. Opening a second store on the same
// Browser plays a page reload, since it starts from the saved string.
struct Browser {
  std::string saved;
  bool refuse = false;
  int writes = 0;
  std::vector<std::string> lines;
  sf::WebStore Open() {
    return sf::WebStore([this] { return saved; },
                        [this](const std::string& t) {
                          ++writes;
                          if (refuse) return false;
                          saved = t;
                          return true;
                        },
                        [this](const std::string& l) { lines.push_back(l); });
  }
};

TEST(WebStore, EveryChangeIsInStorageAtOnceAndReadsBack) {
  Browser b;
  {
    sf::WebStore s = b.Open();
    s.SetInt("Coin", 120);
    s.SetFloat("Radius", 0.25f);
    EXPECT_EQ(b.writes, 2);
    s.SetInt("Coin", 120);  // no change, no write
    EXPECT_EQ(b.writes, 2);
  }
  sf::WebStore again = b.Open();
  EXPECT_EQ(again.GetInt("Coin"), 120);
  EXPECT_FLOAT_EQ(again.GetFloat("Radius"), 0.25f);
  EXPECT_TRUE(b.lines.empty());
}

TEST(WebStore, ADamagedRecordIsDroppedWithOneLineAndTheRestKept) {
  Browser b;
  {
    sf::WebStore s = b.Open();
    s.SetInt("Coin", 120);
    s.SetInt("LevelId", 3);
  }
  size_t at = b.saved.find("LevelId");
  ASSERT_NE(at, std::string::npos);
  // One changed letter in the key is enough. Checksums belong to single records, so Coin still
  // loads, and the altered key is dropped, not kept under its new name.
  b.saved[at] = 'X';  // the record's checksum no longer matches
  sf::WebStore s = b.Open();
  EXPECT_EQ(s.GetInt("Coin"), 120);
  EXPECT_FALSE(s.HasKey("LevelId"));
  ASSERT_EQ(b.lines.size(), 1u);
  EXPECT_NE(b.lines[0].find("damaged"), std::string::npos) << b.lines[0];
}

TEST(WebStore, ARefusedWriteKeepsTheValueSaysSoOnceAndIsRetried) {
  Browser b;
  sf::WebStore s = b.Open();
  b.refuse = true;
  s.SetInt("Coin", 5);
  // The second refusal adds no line, so a storage that stays full does not flood the log.
  s.SetInt("Coin", 6);
  EXPECT_EQ(s.GetInt("Coin"), 6);
  EXPECT_TRUE(s.unsaved());
  EXPECT_EQ(b.lines.size(), 1u);
  b.refuse = false;
  // The write carries the whole store, not just the changed key, which is how Coin 6 reaches
  // storage together with LevelId.
  s.SetInt("LevelId", 2);
  EXPECT_FALSE(s.unsaved());
  sf::WebStore later = b.Open();
  EXPECT_EQ(later.GetInt("Coin"), 6);  // the earlier refused change is saved with the next
  EXPECT_EQ(later.GetInt("LevelId"), 2);
}

TEST(WebStore, ASaveItCannotReadIsNeverOverwritten) {
  Browser b;
  // The header has a correct checksum, so the store cannot take it for damage and start afresh
  // over it.
  const std::string newer = sf::store_file::WithCrc("sprayfair-store 99 0") + "\n";
  b.saved = newer;
  sf::WebStore s = b.Open();
  s.SetInt("Coin", 1);
  EXPECT_EQ(b.writes, 0);
  EXPECT_EQ(b.saved, newer);
  EXPECT_EQ(b.lines.size(), 1u);
}

}  // namespace
