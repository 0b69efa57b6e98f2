#include "country/callsign_analyser.h"

#include "core/base/dialog_hooks.h"
#include "core/base/translate.h"

#include <QRegularExpression>

#include <array>

namespace {

constexpr int MaxParts = 5;
constexpr int AnalysedParts = 4;
constexpr int MaxPartLen = 20;

bool isCallChar(QChar ch)
{
    const char16_t u = ch.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
}

bool isDigit(QChar ch)
{
    return ch.unicode() >= '0' && ch.unicode() <= '9';
}

bool allDigits(const QString &s)
{
    for (QChar ch : s)
        if (!isDigit(ch))
            return false;
    return !s.isEmpty();
}

struct Part {
    QString text;
    int lastDigit = 0; // 1-based position, 0 when none
    int code = 0;
    QString letters, digits, suffix;
};

QString fit(const QString &s, int len)
{
    return s.trimmed().left(len);
}

} // namespace

void TTKLogKey::Clear()
{
    Call.clear();
    BaseCall.clear();
    CountryCall.clear();
    Designator.clear();
    QRPPart.clear();
    ExtraPart.clear();
    WPXPrefix.clear();
    Portable.clear();
    HomeCall.clear();
    PrefixLetters.clear();
    PrefixNr.clear();
    Suffix.clear();
    OtherCall.clear();
    SenseCode = 0;
    WarnType = 0;
    QTHName.clear();
    Warned = false;
}

void TTKLogKey::SetCall(const QString &call)
{
    QString c = call.left(20);
    for (QChar &ch : c)
        if (ch.unicode() >= 'a' && ch.unicode() <= 'z')
            ch = QChar(ch.unicode() - 'a' + 'A');
    if (c == Call)
        return;
    Clear();
    Call = c;
    analyse();
    buildQTHName();
}

void TTKLogKey::analyse()
{
    Portable = QStringLiteral("N");

    // Split at every character other than A-Z and 0-9.
    std::array<Part, MaxParts> parts;
    int p = 0;
    int marked = -1;
    int count = Call.isEmpty() ? 0 : 1;
    for (int k = 0; k < Call.size(); ++k) {
        const QChar ch = Call.at(k);
        Part &part = parts[p];
        if (p == MaxParts - 1 || isCallChar(ch)) {
            // The fifth part takes the rest of the call, separators included; it is never analysed.
            if (part.text.size() < MaxPartLen) {
                part.text.append(ch);
                if (isDigit(ch))
                    part.lastDigit = int(part.text.size());
            }
            continue;
        }
        if (ch == QLatin1Char('*'))
            marked = k == 0 ? 0 : p + 1;
        ++p;
        // A separator at the very end starts no part.
        count = k == Call.size() - 1 ? p : p + 1;
    }

    const int analysed = std::min(count, AnalysedParts);

    bool firstIsFollowed = false;
    for (int j = 1; j < analysed; ++j)
        firstIsFollowed = firstIsFollowed || !parts[j].text.isEmpty();

    // Classification.
    int prevCallLike = -1;
    for (int i = 0; i < analysed; ++i) {
        Part &part = parts[i];
        if (part.text.isEmpty())
            continue;
        if (part.text == QLatin1String("ANT")) {
            part.text = QStringLiteral("CE9");
            part.lastDigit = 3;
        }
        const QString &t = part.text;
        const int len = int(t.size());
        if (allDigits(t)) {
            part.code = len == 1 ? 24 : len == 2 ? 42 : 43;
            continue;
        }
        if (part.lastDigit == 0) {
            if (len > 2)
                part.code = (len == 3 && t.startsWith(QLatin1Char('Q'))) ? 41 : 51;
            else if (t == QLatin1String("MM"))
                part.code = i == 0 ? 23 : 32;
            else if (t == QLatin1String("AM"))
                part.code = 32;
            else if (t == QLatin1String("M"))
                part.code = i == 0 ? 26 : 31;
            else if (t == QLatin1String("P"))
                part.code = 31;
            else if (t == QLatin1String("LH") && i > 0) // a lighthouse activation, a suffix like /P
                part.code = 31;
            else if (t == QLatin1String("A"))
                part.code = 33;
            else if (t == QLatin1String("F") || t == QLatin1String("G") || t == QLatin1String("I"))
                part.code = 26;
            else if (len == 1 && !(i == 0 && firstIsFollowed))
                part.code = 34;
            else // two letters, or one letter before the call as in "K/DL1ABC": a prefix
                part.code = 23;
            continue;
        }
        if (part.lastDigit == 1) {
            part.code = len > 3 ? 51 : 23;
            continue;
        }
        const QString head = t.left(part.lastDigit);
        if (allDigits(head)) {
            part.code = 51;
            continue;
        }
        int prefixEnd = int(head.size());
        while (prefixEnd > 0 && isDigit(head.at(prefixEnd - 1)))
            --prefixEnd;
        if (prefixEnd == 1 && part.lastDigit >= 3)
            prefixEnd = 2;
        part.letters = head.left(prefixEnd);
        part.digits = head.mid(prefixEnd);
        if (part.letters == QLatin1String("OEM"))
            part.letters = QStringLiteral("OE");
        if (part.lastDigit == len) {
            part.code = 22;
            if (part.letters.size() > 2)
                WarnType = 1;
            if (part.digits.size() > 1)
                WarnType = 2;
            continue;
        }
        part.suffix = t.mid(part.lastDigit);
        if (part.letters.size() > 2)
            WarnType = 11;
        if (part.digits.size() > 1)
            WarnType = 12;
        if (part.suffix.size() > 3)
            WarnType = 13;
        if (prevCallLike < 0) {
            part.code = 11;
        } else if (len < parts[prevCallLike].text.size() || marked >= 0) {
            if (i == marked) {
                part.code = 11;
                parts[prevCallLike].code = 21;
            } else {
                part.code = 21;
            }
        } else {
            part.code = 11;
            parts[prevCallLike].code = 21;
        }
        prevCallLike = i;
    }

    // Assembly.
    QString ctryLetters, ctryDigits, ctrySuffix, wpxLetters, wpxDigits;
    bool digitsFixed = false, suffixFixed = false, noCountry = false;
    int lowestCode = 100;
    for (int i = 0; i < analysed; ++i) {
        const Part &part = parts[i];
        const int code = part.text.isEmpty() ? 0 : part.code;
        const bool lowest = code < lowestCode;
        const QString &t = part.text;
        switch (code) {
        case 0:
            break;
        case 11:
            if ((part.letters == QLatin1String("HB") || part.letters == QLatin1String("HE")) &&
                part.digits == QLatin1String("7"))
                BaseCall = QStringLiteral("HB9") + part.suffix;
            else if (lowest)
                BaseCall = part.letters + part.digits + part.suffix;
            if (ctryLetters.isEmpty())
                ctryLetters = part.letters;
            if (ctryDigits.isEmpty() && !digitsFixed)
                ctryDigits = part.digits;
            if (ctrySuffix.isEmpty() && !suffixFixed)
                ctrySuffix = part.suffix;
            if (wpxLetters.isEmpty())
                wpxLetters = part.letters;
            if (wpxDigits.isEmpty())
                wpxDigits = part.digits;
            HomeCall = part.letters + part.digits + part.suffix;
            PrefixLetters = part.letters;
            PrefixNr = part.digits;
            Suffix = part.suffix;
            break;
        case 21:
            ctryLetters = part.letters;
            ctryDigits = part.digits;
            ctrySuffix = part.suffix;
            wpxLetters = part.letters;
            wpxDigits = part.digits;
            OtherCall = part.letters + part.digits + part.suffix;
            break;
        case 22:
            if (lowest)
                BaseCall = part.letters + part.digits;
            ctryLetters = part.letters;
            ctryDigits = part.digits;
            ctrySuffix.clear();
            suffixFixed = true;
            wpxLetters = part.letters;
            wpxDigits = part.digits;
            if (OtherCall.isEmpty())
                OtherCall = part.letters + part.digits;
            break;
        case 23:
            if (lowest)
                BaseCall = t;
            ctryLetters = t;
            ctryDigits.clear();
            ctrySuffix.clear();
            digitsFixed = suffixFixed = true;
            wpxLetters = t;
            wpxDigits = QStringLiteral("0");
            if (OtherCall.isEmpty())
                OtherCall = t;
            break;
        case 24:
            if (lowest)
                BaseCall = t;
            ctryDigits = t;
            ctrySuffix.clear();
            suffixFixed = true;
            wpxDigits = t;
            Portable = QStringLiteral("Y");
            if (OtherCall.isEmpty())
                OtherCall = t;
            break;
        case 26:
            if (lowest)
                BaseCall = t;
            if (Designator.isEmpty())
                Designator = t;
            if (OtherCall.isEmpty())
                OtherCall = t;
            break;
        case 31:
            if (lowest)
                BaseCall = t;
            if (i > 0)
                Portable = QStringLiteral("Y");
            if (Designator.isEmpty())
                Designator = t;
            break;
        case 32:
            if (lowest)
                BaseCall = t;
            Portable = QStringLiteral("Y");
            if (Designator.isEmpty())
                Designator = t;
            noCountry = true;
            break;
        case 33:
        case 34:
            if (lowest)
                BaseCall = t;
            if (Designator.isEmpty())
                Designator = t;
            break;
        case 41:
            if (lowest)
                BaseCall = t;
            QRPPart = t;
            break;
        case 51:
            if (lowest)
                BaseCall = t;
            ExtraPart = t;
            break;
        default: // 42, 43
            if (lowest)
                BaseCall = t;
            break;
        }
        if (code < lowestCode)
            lowestCode = code;
    }

    // Finishing.
    CountryCall = ctryLetters + ctryDigits + ctrySuffix;
    WPXPrefix = wpxLetters + wpxDigits;
    if (CountryCall.isEmpty())
        CountryCall = BaseCall;
    Designator = fit(Designator, 5);
    if (Designator.size() == 1) {
        const QString x = WPXPrefix.startsWith(QLatin1String("3D2")) ? WPXPrefix.left(3) : WPXPrefix.left(2);
        const QChar d = Designator.at(0);
        const auto in = [d](const char *set) { return QString::fromLatin1(set).contains(d); };
        if ((x == QLatin1String("SV") && d == QLatin1Char('A')) ||
            (x == QLatin1String("FR") && in("BEGJT")) || (x == QLatin1String("J2") && in("ADSZ")) ||
            (x == QLatin1String("3D2") && in("CR"))) {
            CountryCall = x.left(2) + Designator;
        } else if (x == QLatin1String("AY") || x == QLatin1String("AZ") || x == QLatin1String("LW") ||
                   (x >= QLatin1String("LO") && x <= QLatin1String("LU")) ||
                   (x >= QLatin1String("L2") && x <= QLatin1String("L9"))) {
            ctrySuffix = Designator;
            CountryCall = ctryLetters + ctryDigits + ctrySuffix;
        } else if ((d == QLatin1Char('M') && !IsPortable()) || in("FGI")) {
            ctryLetters = Designator;
            if (d == QLatin1Char('G') || d == QLatin1Char('M')) {
                ctryDigits = QStringLiteral("4");
                Designator.clear();
            } else {
                ctryDigits.clear();
            }
            ctrySuffix.clear();
            wpxLetters = ctryLetters;
            wpxDigits = QStringLiteral("0");
            CountryCall = ctryLetters + ctryDigits + ctrySuffix;
            WPXPrefix = wpxLetters + wpxDigits;
        }
    }
    if (noCountry)
        CountryCall.clear();
    const int lc = lowestCode;
    SenseCode =
        ((lc >= 22 && lc <= 26) || (lc >= 31 && lc <= 34) || lc == 41 || lc == 42 || lc == 51) ? lc : 0;

    BaseCall = fit(BaseCall, 20);
    CountryCall = fit(CountryCall, 20);
    QRPPart = fit(QRPPart, 5);
    ExtraPart = fit(ExtraPart, 13);
    WPXPrefix = fit(WPXPrefix, 13);
    HomeCall = fit(HomeCall, 13);
    PrefixLetters = fit(PrefixLetters, 6);
    PrefixNr = fit(PrefixNr, 6);
    Suffix = fit(Suffix, 6);
    OtherCall = fit(OtherCall, 13);
}

void TTKLogKey::buildQTHName()
{
    QString name;
    if (HomeCall == CountryCall) {
        if (!Designator.isEmpty())
            name = QLatin1Char('/') + Designator;
        else if (!HomeCall.isEmpty())
            name = QStringLiteral("HomeQTH");
    } else {
        name = CountryCall;
        if (!Designator.isEmpty() && Designator != CountryCall)
            name += QLatin1Char('/') + Designator;
    }
    QTHName = name.left(20);
}

bool TTKLogKey::IsPlausible() const
{
    return !Call.isEmpty() && SenseCode == 0 && WarnType == 0;
}

QString TTKLogKey::GetCountryCall() const
{
    return SenseCode == 32 ? QString() : CountryCall;
}

bool TTKLogKey::IsHomeQTH() const
{
    return QTHName.compare(QLatin1String("HomeQTH"), Qt::CaseInsensitive) == 0;
}

QString TTKLogKey::WarningText() const
{
    QString sense;
    switch (SenseCode) {
    case 22:
        sense = TranslateText(QStringLiteral("CKSense22"));
        break;
    case 23:
        sense = TranslateText(QStringLiteral("CKSense23"));
        break;
    case 41:
        sense = TranslateText(QStringLiteral("CKSense41"));
        break;
    case 24:
    case 26:
    case 31:
    case 32:
    case 33:
    case 34:
    case 42:
    case 51:
        sense = TranslateText(QStringLiteral("CKSense51"));
        break;
    default:
        break;
    }
    QString form;
    switch (WarnType) {
    case 1:
    case 2:
    case 11:
    case 12:
    case 13:
        form = TranslateText(QStringLiteral("CKWarn%1").arg(WarnType));
        break;
    default:
        break;
    }
    const QString lineBreak = QStringLiteral("\n\r");
    QString message = TranslateText(QStringLiteral("invCall")) + QStringLiteral(": ") + Call + lineBreak;
    if (!sense.isEmpty())
        message += sense + lineBreak;
    message += form;
    return message;
}

bool TTKLogKey::ShowWarning(bool ask)
{
    if (IsPlausible())
        return true;
    Warned = true;
    TMessageBoxRequest request;
    if (ask) {
        request.icon = TMsgBox::Question;
        request.text = WarningText() + QStringLiteral("\n\r") + TranslateText(QStringLiteral("Saveanyw"));
        request.buttons = TMsgBox::Yes | TMsgBox::No;
        request.defaultButton = TMsgBox::No;
        return ShowMessageBox(nullptr, request) == TMsgBox::Yes;
    }
    request.icon = TMsgBox::Warning;
    request.text = WarningText();
    request.buttons = TMsgBox::Ok;
    ShowMessageBox(nullptr, request);
    return false;
}

bool TTKLogKey::CheckCall(const QString &call)
{
    SetCall(call);
    if (WarnOnCheck && !Warned)
        return ShowWarning(true);
    return true;
}

bool LooksLikeCallSign(const QString &text)
{
    // One to three characters of prefix, a digit, and a suffix that ends in a letter; parts before and
    // after it are separated by "/".
    static const QRegularExpression call(
        QStringLiteral("^(?:[A-Z0-9]{1,4}/)?[A-Z0-9]{1,3}[0-9][A-Z0-9]{0,3}[A-Z](?:/[A-Z0-9]{1,4})?$"),
        QRegularExpression::CaseInsensitiveOption);
    return text.size() <= 20 && call.match(text).hasMatch();
}

TTKLogKey &LogKey()
{
    static TTKLogKey instance;
    return instance;
}
