#pragma once

// The call-sign analyser: splits a call at its separators, classifies the parts and derives the call
// forms the rest of the program works with (country call, base call, home call, WPX prefix, QTH name).

#include <QString>

class TTKLogKey {
public:
    TTKLogKey() = default;

    // Upper-cases and cuts the text to 20 characters; analyses it when it differs from Call.
    void SetCall(const QString &call);
    // SetCall, then asks the operator about a doubtful call (once per call) when WarnOnCheck is on.
    // False means the operator chose not to save.
    bool CheckCall(const QString &call);
    // True at once for a plausible call; otherwise marks the call warned and shows the warning.
    // With ask, true only when the operator answered Yes.
    bool ShowWarning(bool ask);
    // The warning text for the current call, as ShowWarning shows it (without the question).
    QString WarningText() const;

    bool IsPlausible() const;
    bool IsPortable() const { return Portable == QLatin1String("Y"); }
    QString GetCountryCall() const;
    bool IsHomeQTH() const;
    bool IsBaseCallCountry() const { return BaseCall == CountryCall; }
    void Clear();

    QString Call;
    QString BaseCall;
    QString CountryCall;
    QString Designator;
    QString QRPPart;
    QString ExtraPart;
    QString WPXPrefix;
    QString Portable;
    QString HomeCall;
    QString PrefixLetters;
    QString PrefixNr;
    QString Suffix;
    QString OtherCall;
    int SenseCode = 0;
    int WarnType = 0;
    QString QTHName;
    bool Warned = false;
    bool WarnOnSet = true;
    bool WarnOnCheck = true;

private:
    void analyse();
    void buildQTHName();
};

// Whether the text is one call sign as it is written (upper or lower case, with a prefix or suffix
// after "/"): a word like "BUREAU", "direct" or an address is none.
bool LooksLikeCallSign(const QString &text);

// The process-wide analyser.
TTKLogKey &LogKey();
