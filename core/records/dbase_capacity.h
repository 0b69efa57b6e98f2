#pragma once

// How many records a dBase file can hold: its header's record count is only the file's word.

#include <QtGlobal>

#include <shapefil.h>

// The records that fit between the header and the end of a file of fileSize bytes; 0 when the header's
// lengths make no sense for the file.
inline qint64 DBaseRecordsHeld(const DBFInfo &dbf, qint64 fileSize)
{
    if (dbf.nRecordLength <= 0 || fileSize <= dbf.nHeaderLength)
        return 0;
    return (fileSize - dbf.nHeaderLength) / dbf.nRecordLength;
}

// The record count the header claims; it is stored unsigned.
inline qint64 DBaseRecordsClaimed(const DBFInfo &dbf)
{
    return quint32(dbf.nRecords);
}
