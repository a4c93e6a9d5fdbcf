#pragma once
// The search composition as plain functions: from the two phrase fields, the
// chosen period, the custom dates, the result kinds and the moment of the run
// to the Facebook search addresses. Nothing here touches a window or the
// clock, so every period is reachable for any "now".
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// Scheme and host that begin every search address.
extern const QString FacebookSiteURL;
// The two warnings of a search, in the order they can come.
extern const QString EnterPhraseWarning;    // "Enter a search phrase"
extern const QString SelectKindWarning;     // "Select a post type to search"
// What goes between the query text and the filter code.
extern const QString FilterParameterPrefix; // "&epa=FILTERS&filters="

enum class TSearchPeriod { Anytime, ThisMonth, LastMonth, ThisYear, LastYear, Custom };

// Which period radio button is selected.
struct TPeriodButtons {
    bool Anytime = false;
    bool ThisMonth = false;
    bool LastMonth = false;
    bool ThisYear = false;
    bool LastYear = false;
    bool Custom = false;
};

// The buttons are tested in the order Custom, Anytime, This month, This year,
// Last month, Last year; the first selected one decides. With none selected
// the period is Anytime (no filter).
TSearchPeriod SelectedPeriod(const TPeriodButtons &buttons);

struct TPeriodValues {
    int StartYear = 0;
    int StartMonth = 0;
    int StartDay = 0;
    int EndYear = 0;
    int EndMonth = 0;
    int EndDay = 0;
    friend bool operator==(const TPeriodValues &, const TPeriodValues &) = default;
};

// Trimmed phrase, one blank, trimmed site; the whole trimmed; every blank
// turned into "+", and "%", "&", "#", "+" and the control characters (below
// 32, and 127) written as %XX so that the address searches what was typed.
// Nothing else is encoded. Empty when both are blank.
QString SearchQueryText(const QString &phrase, const QString &site);

// The six period values for the moment "now" (only its local date counts);
// no value for Anytime. The custom dates are taken as they are, in any order.
std::optional<TPeriodValues> PeriodValues(TSearchPeriod period, const QDateTime &now,
                                          const QDate &customStart, const QDate &customEnd);

// The nested creation-time filter text (all ASCII).
QString FilterText(const TPeriodValues &values);
// Base64 of the filter text's UTF-8 bytes, cut before its first "=".
QString FilterCode(const QString &filterText);
// "&epa=FILTERS&filters=" and the code; empty for Anytime.
QString FilterParameter(const std::optional<TPeriodValues> &values);
// Site address, "/search/", the kind's value, "/?q=", the query text and the
// filter parameter, joined as they are.
QString SearchAddress(const QString &kindValue, const QString &queryText,
                      const QString &filterParameter);

struct TResultKind {
    QString Value;
    bool Ticked = false;
};

struct TSearchRequest {
    QString Phrase;                 // text of the phrase field, untrimmed
    QString Site;                   // text of the site field, untrimmed
    TSearchPeriod Period = TSearchPeriod::Anytime;
    QDate CustomStart;
    QDate CustomEnd;
    QList<TResultKind> Kinds;       // in item order
};

struct TSearchPlan {
    QStringList Addresses;          // to open one after another, in item order
    QString Warning;                // empty, or the one warning to show
};

// The whole search: either the addresses of the ticked kinds, or the warning
// that stops it (a missing phrase comes first; no ticked kind second).
TSearchPlan ComposeSearch(const TSearchRequest &request, const QDateTime &now);
