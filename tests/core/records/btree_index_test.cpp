/*
 * Checks the key index from two sides: through the engine calls and through the bytes they leave
 * in the file. A call reports in the shared IsamState(), where OK tells whether it succeeded, or
 * throws a TNKException when a key length does not fit, so OK has to be read before the next call.
 * A search also leaves a position in the index object, from which IsamNextKey goes on. The file
 * must be closed before its pages are read raw or the index is opened again.
 */
#include "core/base/exceptions.h"
#include "core/records/btree_index.h"
#include "support/test_support.h"

#include <QFile>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace {

// Reads pages straight from a closed index file, independent of the engine.
struct RawIndex {
    QByteArray bytes;
    int k;

    RawIndex(const QString &name, int keyLength) : k(keyLength)
    {
        QFile f(name);
        if (f.open(QIODevice::ReadOnly))
            bytes = f.readAll();
    }
    int pageSize() const { return IsamPageSize(k); }
    int32_t int32At(int at) const
    {
        int32_t v;
        std::memcpy(&v, bytes.constData() + at, 4);
        return v;
    }
    // Page 0 holds the file header, so a root of 0 means an empty tree and a page reference of 0
    // means no child.
    int32_t root() const { return int32At(8); }
    int count(int32_t page) const { return static_cast<unsigned char>(bytes[page * pageSize()]); }
    int32_t firstPage(int32_t page) const { return int32At(page * pageSize() + 1); }
    // Items are numbered from 1 and follow a 5-byte page head, made of the count byte and the
    // first child's page number. Each takes k + 9 bytes: record number, child page, length byte
    // and k bytes of key. For k = 3, item 2 starts 5 + 1 * 12 = 17 bytes into its page.
    int itemAt(int32_t page, int i) const { return page * pageSize() + 5 + (i - 1) * (k + 9); }
    int32_t dataRef(int32_t page, int i) const { return int32At(itemAt(page, i)); }
    int32_t pageRef(int32_t page, int i) const { return int32At(itemAt(page, i) + 4); }
    QByteArray key(int32_t page, int i) const
    {
        const int at = itemAt(page, i);
        return bytes.mid(at + 9, static_cast<unsigned char>(bytes[at + 8]));
    }
};

// Collects the entries in index order. Clearing the path drops the position of an earlier search,
// so the first IsamNextKey delivers the smallest key; stepping past the last one sets OK to false
// and ends the loop.
std::vector<std::pair<QByteArray, int32_t>> walk(IsamIndexFile &idx)
{
    std::vector<std::pair<QByteArray, int32_t>> out;
    idx.path.clear();
    int32_t ref = 0;
    QByteArray key;
    for (IsamNextKey(idx, ref, key); IsamState().OK; IsamNextKey(idx, ref, key))
        out.emplace_back(key, ref);
    return out;
}

// Gives three digits for i from 0 to 899, so the keys sort as bytes the way they sort as numbers.
QByteArray key3(int i)
{
    return QByteArray::number(100 + i);
}

} // namespace

TEST(BTreeIndex, PageSizeFollowsKeyLength)
{
    tnk::test::TempHome home;
    // The size is 5 + 42 * (k + 9), a head and room for 42 items, which gives 509 for k = 3. A new
    // file is the header page alone.
    for (const auto &[k, size] : {std::pair{3, 509}, std::pair{7, 677}, std::pair{1, 425}}) {
        IsamIndexFile idx;
        const QString name = home.file(QStringLiteral("K%1.IDX").arg(k));
        IsamCreateIndexFile(idx, name, k, false);
        IsamCloseIndexFile(idx);
        EXPECT_EQ(QFile(name).size(), size) << k;
        RawIndex raw(name, k);
        EXPECT_EQ(raw.root(), 0);
    }
    IsamIndexFile idx;
    try {
        IsamCreateIndexFile(idx, home.file("K8.IDX"), 8, false);
        ADD_FAILURE() << "key length 8 accepted";
    } catch (const TNKException &) {
        EXPECT_EQ(IsamState().Status, 1002);
    }
    try {
        // K3.IDX was made with pages of 509 bytes, while key length 4 needs 5 + 42 * 13 = 551, so
        // the open throws.
        IsamOpenIndexFile(idx, home.file("K3.IDX"), 4, false);
        ADD_FAILURE() << "page size mismatch accepted";
    } catch (const TNKException &) {
        EXPECT_EQ(IsamState().Status, 1004);
    }
}

// A page takes 42 items, so the 43rd key forces the split: the middle key 121 moves up into the
// new root and 21 keys stay on each side.
TEST(BTreeIndex, FortyThreeKeysSplitTheRootIntoTwoLeaves)
{
    tnk::test::TempHome home;
    const QString name = home.file("SPLIT.IDX");
    IsamIndexFile idx;
    IsamCreateIndexFile(idx, name, 3, false);
    // descending order also exercises inserting in front of existing items
    for (int i = 42; i >= 0; --i) {
        IsamAddKey(idx, 1000 + i, key3(i));
        ASSERT_TRUE(IsamState().OK) << i;
    }
    IsamCloseIndexFile(idx);

    RawIndex raw(name, 3);
    const int32_t root = raw.root();
    ASSERT_GT(root, 0);
    ASSERT_EQ(raw.count(root), 1);
    const int32_t left = raw.firstPage(root), right = raw.pageRef(root, 1);
    ASSERT_GT(left, 0);
    ASSERT_GT(right, 0);
    EXPECT_EQ(raw.count(left), 21);
    EXPECT_EQ(raw.count(right), 21);
    EXPECT_EQ(raw.firstPage(left), 0);
    EXPECT_EQ(raw.firstPage(right), 0);
    EXPECT_EQ(raw.key(root, 1), key3(21));
    EXPECT_EQ(raw.dataRef(root, 1), 1021);
    // The left page holds i = 0 to 20 and the right one 22 to 42, so item 1 on the right is key
    // 122 with record 1022.
    for (int i = 1; i <= 21; ++i) {
        EXPECT_EQ(raw.key(left, i), key3(i - 1));
        EXPECT_EQ(raw.key(right, i), key3(21 + i));
        EXPECT_EQ(raw.dataRef(right, i), 1021 + i);
        EXPECT_EQ(raw.pageRef(left, i), 0);
    }
}

TEST(BTreeIndex, UniqueKeysRejectASecondAdd)
{
    tnk::test::TempHome home;
    IsamIndexFile idx;
    IsamCreateIndexFile(idx, home.file("U.IDX"), 4, false);
    IsamAddKey(idx, 7, "DL1ABC");
    EXPECT_TRUE(IsamState().OK);
    // Keys are cut to the key length before they are compared: DL1ABC is stored as DL1A, and this
    // add collides with it. DL1 is shorter and counts as a key of its own.
    IsamAddKey(idx, 8, "DL1A");
    EXPECT_FALSE(IsamState().OK);
    IsamAddKey(idx, 9, "DL1");
    EXPECT_TRUE(IsamState().OK);

    const auto keys = walk(idx);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], std::make_pair(QByteArray("DL1"), 9)); // a prefix sorts first
    EXPECT_EQ(keys[1], std::make_pair(QByteArray("DL1A"), 7));

    // The sought key is cut as well, and on success it is replaced by the stored one, so DL1AXY
    // comes back as DL1A.
    for (const QByteArray &sought : {QByteArray("DL1A"), QByteArray("DL1AXY")}) {
        int32_t ref = 0;
        QByteArray key = sought;
        IsamFindKey(idx, ref, key);
        EXPECT_TRUE(IsamState().OK);
        EXPECT_EQ(ref, 7);
        EXPECT_EQ(key, "DL1A");
    }
    int32_t ref = -5;
    QByteArray key = "DL";
    IsamFindKey(idx, ref, key);
    EXPECT_FALSE(IsamState().OK);
    EXPECT_EQ(ref, -5);
    IsamCloseIndexFile(idx);
}

TEST(BTreeIndex, DuplicateKeysStepInRecordOrder)
{
    tnk::test::TempHome home;
    const QString name = home.file("D.IDX");
    {
        IsamIndexFile idx;
        IsamCreateIndexFile(idx, name, 4, true);
        IsamAddKey(idx, 3, "DK");
        // Entries sort by key and then by record number, so 5, 2, 9 come back as 2, 5, 9. Here an
        // add is refused only when both the key and the record are already present.
        for (int32_t r : {5, 2, 9}) {
            IsamAddKey(idx, r, "DL");
            EXPECT_TRUE(IsamState().OK);
        }
        IsamAddKey(idx, 5, "DL");
        EXPECT_FALSE(IsamState().OK);
        IsamAddKey(idx, 1, "DM");
        IsamCloseIndexFile(idx);
    }
    IsamIndexFile idx;
    IsamOpenIndexFile(idx, name, 4, true);
    ASSERT_TRUE(IsamState().OK);
    int32_t ref = 0;
    QByteArray key = "DL";
    IsamFindKey(idx, ref, key);
    ASSERT_TRUE(IsamState().OK);
    EXPECT_EQ(ref, 2);
    std::vector<int32_t> refs{ref};
    for (IsamNextKey(idx, ref, key); IsamState().OK && key == "DL"; IsamNextKey(idx, ref, key))
        refs.push_back(ref);
    EXPECT_EQ(refs, (std::vector<int32_t>{2, 5, 9}));
    EXPECT_EQ(key, "DM");

    // a failed search stops just before the next greater key
    key = "DKA";
    IsamFindKey(idx, ref, key);
    EXPECT_FALSE(IsamState().OK);
    IsamNextKey(idx, ref, key);
    ASSERT_TRUE(IsamState().OK);
    EXPECT_EQ(key, "DL");
    EXPECT_EQ(ref, 2);
    IsamCloseIndexFile(idx);
}

TEST(BTreeIndex, IndexNeverClosedIsRefused)
{
    tnk::test::TempHome home;
    const QString name = home.file("N.IDX");
    {
        // This object goes out of scope without IsamCloseIndexFile, and the file is left marked as
        // unfinished. Opening it then sets OK to false with status 2222 instead of throwing.
        IsamIndexFile idx;
        IsamCreateIndexFile(idx, name, 2, false);
        IsamAddKey(idx, 1, "AB");
    }
    IsamIndexFile idx;
    IsamOpenIndexFile(idx, name, 2, false);
    EXPECT_FALSE(IsamState().OK);
    EXPECT_EQ(IsamState().Status, 2222);
}

// Random adds, finds and walks against an ordered model, with far more pages than the cache holds and
// the index closed and reopened along the way. The engine has no key deletion.
class BTreeModel : public ::testing::TestWithParam<bool> {};

TEST_P(BTreeModel, AgreesWithAnOrderedModel)
{
    const bool dups = GetParam();
    tnk::test::TempHome home;
    const QString name = home.file("M.IDX");
    const int k = 5;
    std::mt19937 rng(dups ? 4711 : 1234);
    // short keys from a small alphabet so that equal keys, prefixes and cut keys all occur
    auto randomKey = [&] {
        std::uniform_int_distribution<int> len(0, 7), ch(0, 4);
        QByteArray s;
        for (int n = len(rng); n > 0; --n)
            s.append(char('A' + ch(rng)));
        return s;
    };
    std::set<std::pair<QByteArray, int32_t>> model; // (key, record); unique mode keeps one per key
    std::map<QByteArray, int32_t> unique;

    IsamIndexFile idx;
    IsamCreateIndexFile(idx, name, k, dups);
    const int ops = 100000;
    for (int op = 0; op < ops; ++op) {
        if (op % 25000 == 24999) {
            IsamCloseIndexFile(idx);
            IsamOpenIndexFile(idx, name, k, dups);
            ASSERT_TRUE(IsamState().OK);
        }
        const QByteArray key = randomKey();
        const QByteArray cut = key.left(k);
        const int32_t ref = std::uniform_int_distribution<int32_t>(1, 400)(rng);
        if (rng() % 3 != 0) {
            IsamAddKey(idx, ref, key);
            // With duplicates an add fails only for a known pair of key and record, otherwise for
            // any known key. The model is asked with cut, since the index keeps no more than k
            // bytes.
            const bool expected = dups ? !model.count({cut, ref}) : !unique.count(cut);
            ASSERT_EQ(IsamState().OK, expected) << op;
            if (expected) {
                model.insert({cut, ref});
                unique.emplace(cut, ref);
            }
            continue;
        }
        int32_t found = 0;
        QByteArray sought = key;
        IsamFindKey(idx, found, sought);
        // INT32_MIN lies below every record number used, so this is the key's first entry or, when
        // the key is absent, the next greater one.
        const auto first = model.lower_bound({cut, INT32_MIN});
        const bool exists = dups ? first != model.end() && first->first == cut : unique.count(cut) > 0;
        ASSERT_EQ(IsamState().OK, exists) << op;
        if (exists) {
            ASSERT_EQ(found, dups ? first->second : unique[cut]) << op;
            ASSERT_EQ(sought, cut);
        }
        // the position left by the search: the key after the found one, or the first greater one
        const auto next = !exists ? first : dups ? std::next(first) : model.upper_bound({cut, INT32_MAX});
        int32_t nref = 0;
        QByteArray nkey;
        IsamNextKey(idx, nref, nkey);
        ASSERT_EQ(IsamState().OK, next != model.end()) << op;
        if (next != model.end()) {
            ASSERT_EQ(nkey, next->first) << op;
            ASSERT_EQ(nref, next->second) << op;
        }
    }
    IsamCloseIndexFile(idx);
    IsamOpenIndexFile(idx, name, k, dups);
    ASSERT_TRUE(IsamState().OK);
    const auto all = walk(idx);
    // std::equal below gets no end for the model, so the sizes have to match first.
    ASSERT_EQ(all.size(), model.size());
    EXPECT_TRUE(std::equal(all.begin(), all.end(), model.begin()));
    IsamCloseIndexFile(idx);
}

INSTANTIATE_TEST_SUITE_P(Keys, BTreeModel, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Duplicates" : "Unique"; });
