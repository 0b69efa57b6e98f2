#pragma once

// B-tree index files over record files: keys of up to 7 characters, each pointing at a data record.
// Pages are records of 42 * K + 383 bytes; changed pages stay in a cache of 32 pages shared by all
// open index files until they are evicted or the index is closed.

#include "core/records/record_file.h"

#include <QByteArray>
#include <vector>

constexpr int IsamMaxKeyLength = 7;
constexpr int IsamPageItems = 42;
constexpr int IsamOrder = 21;

// Record size of an index page for key length k.
constexpr int IsamPageSize(int keyLength)
{
    return 42 * keyLength + 383;
}

struct IsamIndexFile {
    IsamIndexFile() = default;
    // Abandons the cached pages of an index that was not closed.
    ~IsamIndexFile();
    IsamIndexFile(const IsamIndexFile &) = delete;
    IsamIndexFile &operator=(const IsamIndexFile &) = delete;

    struct PathEntry {
        int32_t page;
        int item; // 1-based; 0 = before the page's first item
    };

    IsamDataFile data;
    bool duplicates = false;
    int keyLength = 0;
    int32_t root = 0;
    std::vector<PathEntry> path; // current position, one entry per level; empty = no position
};

void IsamCreateIndexFile(IsamIndexFile &index, const QString &name, int keyLength, bool duplicates);
void IsamOpenIndexFile(IsamIndexFile &index, const QString &name, int keyLength, bool duplicates);
void IsamCloseIndexFile(IsamIndexFile &index);
// The key is cut to the key length. IsamState().OK is false (and nothing is added) for a key that exists,
// or with duplicates allowed, for the same key with the same record number.
void IsamAddKey(IsamIndexFile &index, int32_t dataRecord, const QByteArray &key);
// Exact search; with duplicates the first of the equal keys. A failed search leaves the position
// just before the first greater key.
void IsamFindKey(IsamIndexFile &index, int32_t &dataRecord, QByteArray &key);
// The next key in key order (the first when there is no position); IsamState().OK is false at the end.
void IsamNextKey(IsamIndexFile &index, int32_t &dataRecord, QByteArray &key);
