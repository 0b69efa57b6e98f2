#pragma once

// How a QSO's region and sub-region go out in ADIF: STATE is the primary administrative subdivision of
// any entity (state, province, prefecture, oblast, municipality), CNTY the secondary one; REGION is the
// WAE or CQ region inside an entity (IV, AI, SY, BI, SI, KO, ET), nothing else. Where the log keeps a
// subdivision in another form than the format's enumeration (a US county as "MA-Middlesex", an old
// Canadian code, a Japanese prefecture or an Åland municipality by name or unpadded number), the
// enumeration's form is written.

#include <QString>

// Entities by their DXCC numbers.
namespace AdifEntity {
constexpr int Canada = 1;
constexpr int Aland = 5;
constexpr int Alaska = 6;
constexpr int Hawaii = 110;
constexpr int USA = 291;
constexpr int Japan = 339;
} // namespace AdifEntity

struct TAdifField {
    QString Tag;
    QString Value;
};

// The entity is one of the three whose subdivisions ADIF gives as the USA's; `abbreviation` decides
// where the number is not known (0).
bool IsAdifUSEntity(int dxcc, const QString &abbreviation);
bool IsAdifCanada(int dxcc, const QString &abbreviation);

// The field of the log's region of a QSO with the entity (DXCC number, 0 when not known).
TAdifField AdifRegionField(int dxcc, const QString &abbreviation, const QString &region);
// The field of the log's sub-region; the region gives a US county its state where the sub-region
// lacks it.
TAdifField AdifSubRegionField(int dxcc, const QString &abbreviation, const QString &subRegion,
                              const QString &region);
