/*
 * Keeps sorted keys with their record numbers in a B-tree whose pages are records of the index's
 * data file. Pages are reached through fetch or newPage, which hand out slots of one shared cache;
 * a changed page is written when its buffer is taken for another page or the index is closed.
 * Adding a key descends recursively and carries split items back up, if need be into a new root.
 * Searching records its way down in the index's path, from which IsamNextKey continues; adding a
 * key discards that path.
 */
#include "core/records/btree_index.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace {

// pageRef leads to the subtree whose keys sort after this item and before the next one; it is 0 on
// a leaf. Only the first length bytes of key take part in comparisons.
struct Item {
    int32_t dataRef = 0;
    int32_t pageRef = 0;
    uint8_t length = 0;
    std::array<unsigned char, IsamMaxKeyLength> key{};
};

// firstPage leads to the keys that sort before items[1], so an inner page with n items has n + 1
// children.
struct Page {
    int count = 0;
    int32_t firstPage = 0;
    std::array<Item, IsamPageItems + 1> items{}; // 1-based, [0] unused
};

// A null owner marks the buffer as free. Otherwise owner and pageNo together identify the page,
// since page numbers repeat between index files.
struct Buffer {
    Page page;
    IsamIndexFile *owner = nullptr;
    int32_t pageNo = 0;
    bool changed = false;
};

constexpr int kCacheSize = 32;
// A real tree of order 21 never gets this deep; only a damaged file's page references can.
constexpr size_t kMaxDepth = 32;

struct Cache {
    std::array<Buffer, kCacheSize> buffers;
    std::array<int, kCacheSize> order; // least recently used first

    // order must hold each slot number exactly once: touch looks a slot up in it and relies on
    // finding it.
    Cache()
    {
        for (int i = 0; i < kCacheSize; ++i)
            order[size_t(i)] = i;
    }
};

Cache &cache()
{
    static Cache c;
    return c;
}

// Moves the slot to the end of the order, making it the last candidate for reuse; the slots behind
// it move up one place.
void touch(int slot)
{
    auto &order = cache().order;
    auto it = std::find(order.begin(), order.end(), slot);
    std::rotate(it, it + 1, order.end());
}

// Layout of a page record: byte 0 the count, bytes 1 to 4 firstPage, then items of k + 9 bytes
// each (dataRef, pageRef, length, k key bytes). With k = 7 item 2 starts at 5 + 1 * 16 = 21.
// Numbers are stored low byte first, whatever the machine's own order.
void writePage(Buffer &b)
{
    IsamIndexFile &idx = *b.owner;
    const int k = idx.keyLength;
    std::vector<unsigned char> rec(size_t(idx.data.recordSize), 0);
    rec[0] = static_cast<unsigned char>(b.page.count);
    auto put32 = [&](size_t at, int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            rec[at + size_t(i)] = (u >> (8 * i)) & 0xff;
    };
    put32(1, b.page.firstPage);
    for (int i = 1; i <= b.page.count; ++i) {
        const Item &it = b.page.items[size_t(i)];
        const size_t at = 5 + size_t(i - 1) * size_t(k + 9);
        put32(at, it.dataRef);
        put32(at + 4, it.pageRef);
        rec[at + 8] = it.length;
        std::memcpy(&rec[at + 9], it.key.data(), size_t(k));
    }
    IsamWriteRecord(idx.data, b.pageNo, rec.data());
    b.changed = false;
}

void readPage(Buffer &b)
{
    IsamIndexFile &idx = *b.owner;
    const int k = idx.keyLength;
    std::vector<unsigned char> rec(size_t(idx.data.recordSize), 0);
    IsamReadRecord(idx.data, b.pageNo, rec.data());
    auto get32 = [&](size_t at) {
        return static_cast<int32_t>(uint32_t(rec[at]) | uint32_t(rec[at + 1]) << 8 |
                                    uint32_t(rec[at + 2]) << 16 | uint32_t(rec[at + 3]) << 24);
    };
    b.page = Page{};
    // Counts and lengths come from the file: keep them inside the page's bounds.
    b.page.count = std::min<int>(rec[0], IsamPageItems);
    b.page.firstPage = get32(1);
    for (int i = 1; i <= b.page.count; ++i) {
        Item &it = b.page.items[size_t(i)];
        const size_t at = 5 + size_t(i - 1) * size_t(k + 9);
        it.dataRef = get32(at);
        it.pageRef = get32(at + 4);
        it.length = static_cast<uint8_t>(std::min<int>(rec[at + 8], k));
        std::memcpy(it.key.data(), &rec[at + 9], size_t(k));
    }
    b.changed = false;
}

// Takes the least recently used buffer, writing its page back first when it was changed.
int takeBuffer()
{
    const int slot = cache().order[0];
    Buffer &b = cache().buffers[size_t(slot)];
    if (b.owner && b.changed)
        writePage(b);
    // The owner is cleared only after the write, so a page whose write throws stays cached and
    // marked as changed.
    b.owner = nullptr;
    b.changed = false;
    return slot;
}

int fetch(IsamIndexFile &idx, int32_t pageNo)
{
    auto &buffers = cache().buffers;
    for (int i = 0; i < kCacheSize; ++i) {
        if (buffers[size_t(i)].owner == &idx && buffers[size_t(i)].pageNo == pageNo) {
            touch(i);
            return i;
        }
    }
    const int slot = takeBuffer();
    Buffer &b = buffers[size_t(slot)];
    b.owner = &idx;
    b.pageNo = pageNo;
    try {
        // The buffer already carries its new owner here, because readPage needs it. If reading
        // throws, the owner is taken away again; otherwise a later fetch would take the
        // half-filled buffer for the page.
        readPage(b);
    } catch (...) {
        b.owner = nullptr;
        throw;
    }
    touch(slot);
    return slot;
}

// Starts an empty page under a fresh record number without reading the file. It is marked as
// changed at once, so that it gets written even if nothing else touches it.
int newPage(IsamIndexFile &idx)
{
    const int slot = takeBuffer();
    Buffer &b = cache().buffers[size_t(slot)];
    b.pageNo = tnk::isam::takeRecordNumber(idx.data);
    b.owner = &idx;
    b.page = Page{};
    b.changed = true;
    touch(slot);
    return slot;
}

// The reference follows the buffer, not the page: once the slot is reused it shows another page. A
// slot just touched survives the next 31 takeovers, so code that descends further fetches its page
// again afterwards.
Page &pageOf(int slot)
{
    return cache().buffers[size_t(slot)].page;
}
void markChanged(int slot)
{
    cache().buffers[size_t(slot)].changed = true;
}

// With writeBack false, changes not yet written are lost. The buffers keep their place in the
// order and are merely free.
void dropPages(IsamIndexFile &idx, bool writeBack)
{
    for (auto &b : cache().buffers) {
        if (b.owner != &idx)
            continue;
        if (writeBack && b.changed)
            writePage(b);
        b.owner = nullptr;
        b.changed = false;
    }
}

struct Key {
    uint8_t length = 0;
    std::array<unsigned char, IsamMaxKeyLength> bytes{};
};

// Cuts the text to the index's key length and leaves the remaining bytes zero, so the full-width
// key copy in writePage stores defined bytes.
Key makeKey(const IsamIndexFile &idx, const QByteArray &text)
{
    Key k;
    k.length = static_cast<uint8_t>(std::min<qsizetype>(text.size(), idx.keyLength));
    std::memcpy(k.bytes.data(), text.constData(), k.length);
    return k;
}

QByteArray keyText(const Item &it)
{
    return QByteArray(reinterpret_cast<const char *>(it.key.data()), it.length);
}

// Compares bytes as unsigned values; when one key is the beginning of the other, the shorter sorts
// first, so AB comes before ABC.
int compareKeys(const Key &a, const Item &b)
{
    const int n = std::min<int>(a.length, b.length);
    for (int i = 0; i < n; ++i) {
        if (a.bytes[size_t(i)] != b.key[size_t(i)])
            return a.bytes[size_t(i)] < b.key[size_t(i)] ? -1 : 1;
    }
    return a.length == b.length ? 0 : (a.length < b.length ? -1 : 1);
}

// Key order of the index: with duplicates, equal keys are ordered by record number.
int compareEntry(const IsamIndexFile &idx, const Key &key, int64_t ref, const Item &it)
{
    const int c = compareKeys(key, it);
    if (c != 0 || !idx.duplicates)
        return c;
    return ref == it.dataRef ? 0 : (ref < it.dataRef ? -1 : 1);
}

// The depth limit catches page references that lead back to an upper page, which would otherwise
// keep the descending loops going.
void pushPath(IsamIndexFile &idx, int32_t page, int item)
{
    if (idx.path.size() >= kMaxDepth) {
        idx.path.clear();
        IsamState().Status = IsamStatusReadBeyondEnd;
        IsamFatalError(idx.data);
    }
    idx.path.push_back({page, item});
}

// Inserts item `up` after position c of the page; a full page splits and returns the item to pass up.
bool insertOnPage(IsamIndexFile &idx, int32_t pageNo, int c, Item &up)
{
    int slot = fetch(idx, pageNo);
    Page *p = &pageOf(slot);
    if (p->count < IsamPageItems) {
        for (int i = p->count; i > c; --i)
            p->items[size_t(i + 1)] = p->items[size_t(i)];
        p->items[size_t(c + 1)] = up;
        ++p->count;
        markChanged(slot);
        return false;
    }
    const int nslot = newPage(idx);
    // the new page took the least recently used buffer, never the page just fetched
    p = &pageOf(slot);
    Page &n = pageOf(nslot);
    const int32_t newPageNo = cache().buffers[size_t(nslot)].pageNo;
    Item passUp;
    // The 42 old items and the new one make 43: 21 stay, one goes up, 21 move to the new page.
    // With c = 5 old item 21 goes up and items 6 to 20 shift to make room; with c = 21 the new
    // item itself goes up; with c = 30 item 22 goes up and the new page gets 23 to 30, the new
    // item, then 31 to 42.
    if (c <= IsamOrder) {
        if (c == IsamOrder) {
            passUp = up;
        } else {
            passUp = p->items[IsamOrder];
            for (int i = IsamOrder - 1; i > c; --i)
                p->items[size_t(i + 1)] = p->items[size_t(i)];
            p->items[size_t(c + 1)] = up;
        }
        for (int i = 1; i <= IsamOrder; ++i)
            n.items[size_t(i)] = p->items[size_t(IsamOrder + i)];
    } else {
        passUp = p->items[IsamOrder + 1];
        int j = 0;
        for (int i = IsamOrder + 2; i <= c; ++i)
            n.items[size_t(++j)] = p->items[size_t(i)];
        n.items[size_t(++j)] = up;
        for (int i = c + 1; i <= IsamPageItems; ++i)
            n.items[size_t(++j)] = p->items[size_t(i)];
    }
    p->count = IsamOrder;
    n.count = IsamOrder;
    // The subtree behind the item going up holds keys between it and the new page's first item, so
    // it becomes that page's firstPage. The item itself then points at the new page.
    n.firstPage = passUp.pageRef;
    passUp.pageRef = newPageNo;
    markChanged(slot);
    markChanged(nslot);
    up = passUp;
    return true;
}

// Returns true with `up` set when an item has to be inserted into the caller's page.
bool insertInto(IsamIndexFile &idx, int32_t pageNo, const Key &key, int32_t ref, Item &up, size_t depth)
{
    // Below a leaf the reference is 0: the key becomes an item without a child, for the leaf to
    // take in. An empty index ends here at once, and IsamAddKey builds its first root from the
    // item.
    if (pageNo == 0) {
        up = Item{};
        up.dataRef = ref;
        up.pageRef = 0;
        up.length = key.length;
        up.key = key.bytes;
        return true;
    }
    if (depth >= kMaxDepth) {
        IsamState().Status = IsamStatusReadBeyondEnd;
        IsamFatalError(idx.data);
    }
    int c;
    int32_t child;
    {
        const Page &p = pageOf(fetch(idx, pageNo));
        int lo = 1, hi = p.count; // find the last item sorting before the key
        while (lo <= hi) {
            const int mid = (lo + hi) / 2;
            if (compareEntry(idx, key, ref, p.items[size_t(mid)]) > 0)
                lo = mid + 1;
            else
                hi = mid - 1;
        }
        c = hi;
        // The binary search treats an equal entry like a greater one, so a match can only stand
        // directly after position c.
        if (c < p.count && compareEntry(idx, key, ref, p.items[size_t(c + 1)]) == 0) {
            IsamState().OK = false;
            return false;
        }
        child = c == 0 ? p.firstPage : p.items[size_t(c)].pageRef;
    }
    if (!insertInto(idx, child, key, ref, up, depth + 1))
        return false;
    return insertOnPage(idx, pageNo, c, up);
}

// Positions on the key, or just before the first greater key when it is not found.
bool search(IsamIndexFile &idx, const Key &key, int64_t ref, int32_t &dataRecord)
{
    idx.path.clear();
    int32_t pg = idx.root;
    while (pg != 0) {
        const int slot = fetch(idx, pg);
        const Page &p = pageOf(slot);
        int lo = 1, hi = p.count, mid = 0;
        bool found = false;
        while (lo <= hi) {
            mid = (lo + hi) / 2;
            const int c = compareEntry(idx, key, ref, p.items[size_t(mid)]);
            if (c == 0) {
                found = true;
                break;
            }
            if (c < 0)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
        if (found) {
            pushPath(idx, pg, mid);
            dataRecord = p.items[size_t(mid)].dataRef;
            return true;
        }
        const int32_t next = hi == 0 ? p.firstPage : p.items[size_t(hi)].pageRef;
        pushPath(idx, pg, hi);
        pg = next;
    }
    // Entries with item 0 stand before the first key of their page. Removing them leaves the
    // position on the last key smaller than the sought one, or no position when there is none, and
    // IsamNextKey goes on correctly from either.
    while (!idx.path.empty() && idx.path.back().item == 0)
        idx.path.pop_back();
    return false;
}

void checkKeyLength(IsamIndexFile &index, const QString &name, int keyLength)
{
    if (keyLength >= 1 && keyLength <= IsamMaxKeyLength)
        return;
    IsamState().Status = IsamStatusKeyTooLong;
    index.data.name = name;
    IsamFatalError(index.data);
}

} // namespace

IsamIndexFile::~IsamIndexFile()
{
    // Cached buffers refer to the index by address, so they must be released before that address
    // can belong to another index.
    dropPages(*this, false);
}

void IsamCreateIndexFile(IsamIndexFile &index, const QString &name, int keyLength, bool duplicates)
{
    checkKeyLength(index, name, keyLength);
    // Pages cached from an earlier use of this object are thrown away, as they must not be written
    // into the new file.
    dropPages(index, false);
    tnk::isam::createFile(index.data, name, IsamPageSize(keyLength));
    if (!IsamState().OK) {
        if (IsamState().Status == 0)
            IsamState().Status = IsamStatusWriteFailed;
        IsamFatalError(index.data);
    }
    index.keyLength = keyLength;
    index.duplicates = duplicates;
    index.root = 0;
    index.path.clear();
}

void IsamOpenIndexFile(IsamIndexFile &index, const QString &name, int keyLength, bool duplicates)
{
    checkKeyLength(index, name, keyLength);
    dropPages(index, false);
    index.keyLength = keyLength;
    index.duplicates = duplicates;
    // The root stays 0 unless opening succeeds, so a failed open leaves an index without keys.
    index.root = 0;
    index.path.clear();
    if (!tnk::isam::openFile(index.data, name, IsamPageSize(keyLength), IsamStatusPageSizeMismatch))
        return;
    index.root = index.data.rootPage;
}

void IsamCloseIndexFile(IsamIndexFile &index)
{
    if (!index.data.isOpen())
        return;
    // The pages are written while the file is still open. The root is handed to the data file
    // before that is closed, because IsamOpenIndexFile takes it from there.
    dropPages(index, true);
    index.data.rootPage = index.root;
    index.path.clear();
    IsamCloseDataFile(index.data);
}

void IsamAddKey(IsamIndexFile &index, int32_t dataRecord, const QByteArray &key)
{
    // Splits move items between pages, so an old position would no longer be valid; the next
    // IsamNextKey starts at the first key.
    index.path.clear();
    IsamState().OK = true;
    const Key k = makeKey(index, key);
    Item up;
    if (!insertInto(index, index.root, k, dataRecord, up, 0))
        return;
    // The old root was split, or there was none. The new root holds the one item passed up, with
    // the old root to its left; this is the only way the tree grows in height.
    const int slot = newPage(index);
    Page &p = pageOf(slot);
    p.count = 1;
    p.firstPage = index.root;
    p.items[1] = up;
    index.root = cache().buffers[size_t(slot)].pageNo;
}

void IsamNextKey(IsamIndexFile &index, int32_t &dataRecord, QByteArray &key)
{
    int32_t pg;
    if (index.path.empty()) {
        pg = index.root;
    } else {
        const auto &e = index.path.back();
        const Page &p = pageOf(fetch(index, e.page));
        pg = e.item == 0 ? p.firstPage : p.items[size_t(std::min(e.item, p.count))].pageRef;
    }
    // The successor of an item is the leftmost key in the subtree behind it; on a leaf there is no
    // subtree and the loop does nothing.
    while (pg != 0) {
        pushPath(index, pg, 0);
        pg = pageOf(fetch(index, pg)).firstPage;
    }
    // Leaves pages whose items are used up; the parent's next item then follows. At the end the
    // path becomes empty, so a further call starts again at the first key.
    while (!index.path.empty() &&
           index.path.back().item >= pageOf(fetch(index, index.path.back().page)).count) {
        if (index.path.size() == 1) {
            index.path.clear();
            break;
        }
        index.path.pop_back();
    }
    if (index.path.empty()) {
        IsamState().OK = false;
        return;
    }
    auto &e = index.path.back();
    ++e.item;
    const Item &it = pageOf(fetch(index, e.page)).items[size_t(e.item)];
    dataRecord = it.dataRef;
    key = keyText(it);
    IsamState().OK = true;
}

void IsamFindKey(IsamIndexFile &index, int32_t &dataRecord, QByteArray &key)
{
    const Key k = makeKey(index, key);
    const QByteArray sought = key.left(index.keyLength);
    if (!index.duplicates) {
        int32_t ref = 0;
        IsamState().OK = search(index, k, 0, ref);
        if (IsamState().OK) {
            dataRecord = ref;
            key = sought;
        }
        return;
    }
    int32_t unused = 0;
    // The number is one below the smallest 32-bit record number, hence the 64-bit type. It matches
    // no entry and places the search just before the first of the equal keys, which IsamNextKey
    // then delivers.
    search(index, k, int64_t(INT32_MIN) - 1, unused);
    const auto before = index.path;
    int32_t ref = 0;
    QByteArray found;
    IsamNextKey(index, ref, found);
    if (IsamState().OK && found == sought) {
        dataRecord = ref;
        key = found;
        return;
    }
    // IsamNextKey has moved on to a greater key or cleared the path, so the position before it is
    // put back.
    index.path = before;
    IsamState().OK = false;
}
