#pragma once

// The mask language of the country database's search arguments (also used to emulate SQL LIKE).
//
// Results: 0 the whole call matches; 1 no match and at the first difference the call character sorts
// above the mask character; 2 no match in every other case.

#include <QString>
#include <cstdint>
#include <string_view>

// Compares a call (upper case by the caller's convention; compared byte by byte) with a mask.
uint8_t MaskCompare(const QString &call, const QString &mask);
// As MaskCompare, and hands back how far into the call the comparison got (reach) and the mask position.
uint8_t MaskCompareEx(const QString &call, const QString &mask, uint16_t &reach, uint16_t &maskPos);

// Byte forms for hot loops (the prefix scanners keep their masks as Latin-1 bytes).
uint8_t MaskCompareBytes(std::string_view call, std::string_view mask, uint16_t &reach, uint16_t &maskPos);

// Turns a SQL LIKE pattern into a mask: "%" becomes "*", "_" becomes "=".
QString LikePatternToMask(const QString &likePattern);

// Class bits of a byte: 1 metacharacter, 2 lower case, 4 upper case, 8 digit, 0x20 hex digit, 0x40 blank,
// 0x80 any other byte.
uint8_t MaskCharClass(unsigned char byte);
