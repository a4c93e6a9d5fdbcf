/*
 * Turns a search request into the list of search addresses to open, or into a warning.
 * ComposeSearch checks the phrase and site, builds the query text once with SearchQueryText, and
 * turns the chosen period into dates with PeriodValues. FilterText and FilterCode then turn those
 * dates into an encoded filter parameter, and one address is appended for each ticked result kind.
 * Anytime gives no dates and so no filter. No function here keeps state, so the same request and
 * clock always give the same plan.
 */
#include "main/SearchQuery.h"
#include "app/header.h"
#include "platform/Strings.h"

const QString FacebookSiteURL = QStringLiteral("https://www.facebook.com");
const QString EnterPhraseWarning = QStringLiteral("Enter a search phrase");
const QString SelectKindWarning = QStringLiteral("Select a post type to search");
const QString FilterParameterPrefix = QStringLiteral("&epa=FILTERS&filters=");

namespace {

// The fixed pieces of the filter text. Each inner level of the JSON is the
// string value of a member of the level around it, hence the escaped quotes.
const char kP1[] = R"({"rp_creation_time":"{\"name\":\"creation_time\",\"args\":\"{\\\"start_year\\\":)";
const char kP2[] = R"(\\\")";
const char kP3[] = R"(\\\",\\\"start_month\\\":\\\")";
const char kP4[] = R"(\\\",\\\"end_year\\\":\\\")";
const char kP5[] = R"(\\\",\\\"end_month\\\":)";
const char kP6[] = R"(\\\",\\\"start_day\\\":\\\")";
const char kP7[] = R"(\\\",\\\"end_day\\\":\\\")";
const char kP8[] = R"(\\\"}\"}"})";

QString Num(int n)
{
    return QString::number(n);
}

} // namespace

// When several flags are set, the first in this order wins, with Custom ahead of Anytime; with
// none set, the result is Anytime.
TSearchPeriod SelectedPeriod(const TPeriodButtons &b)
{
    if (b.Custom)
        return TSearchPeriod::Custom;
    if (b.Anytime)
        return TSearchPeriod::Anytime;
    if (b.ThisMonth)
        return TSearchPeriod::ThisMonth;
    if (b.ThisYear)
        return TSearchPeriod::ThisYear;
    if (b.LastMonth)
        return TSearchPeriod::LastMonth;
    if (b.LastYear)
        return TSearchPeriod::LastYear;
    return TSearchPeriod::Anytime;
}

QString SearchQueryText(const QString &phrase, const QString &site)
{
    // Each part is trimmed and the joined text trimmed again, so an empty site leaves no trailing
    // blank: " red shoes" and "" give "red shoes".
    const QString joined = Trim(Trim(phrase) + QLatin1Char(' ') + Trim(site));
    // Only what would change the address's meaning is escaped: "#" would
    // start a fragment, "&" a new parameter, "+" reads as a blank, "%" as an
    // escape, and control characters break the address. Everything else,
    // letters beyond ASCII included, goes in as typed.
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    out.reserve(joined.size());
    for (const QChar c : joined) {
        const char16_t u = c.unicode();
        // Each blank becomes its own "+", so a run of blanks is kept: "a  b" gives "a++b".
        if (u == u' ') {
            out += QLatin1Char('+');
        } else if (u < 32 || u == 127 || u == u'%' || u == u'&' || u == u'#' || u == u'+') {
            out += QLatin1Char('%');
            // Every escaped code is at most 127, so the high nibble stays within 0..7 and two hex
            // digits suffice: "&" (38) gives "%26".
            out += QLatin1Char(hex[u >> 4]);
            out += QLatin1Char(hex[u & 0xF]);
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<TPeriodValues> PeriodValues(TSearchPeriod period, const QDateTime &now,
                                          const QDate &customStart, const QDate &customEnd)
{
    // Only the date part of now counts; its time of day is ignored.
    const QDate today = now.date();
    TPeriodValues v;
    switch (period) {
    case TSearchPeriod::Anytime:
        return std::nullopt;
    case TSearchPeriod::ThisMonth:
        v = {today.year(), today.month(), 1, today.year(), today.month(), today.daysInMonth()};
        break;
    case TSearchPeriod::LastMonth: {
        // addMonths steps back across the year end, so in January this gives December of the year
        // before.
        const QDate before = today.addMonths(-1);
        v = {before.year(), before.month(), 1, before.year(), before.month(), before.daysInMonth()};
        break;
    }
    case TSearchPeriod::ThisYear:
        // This year runs from 1 January to today, not to the end of the year.
        v = {today.year(), 1, 1, today.year(), today.month(), today.day()};
        break;
    case TSearchPeriod::LastYear: {
        // Twelve months back always falls in the year before, and that whole year is taken.
        const int year = today.addMonths(-12).year();
        v = {year, 1, 1, year, 12, 31};
        break;
    }
    case TSearchPeriod::Custom:
        // The picked dates are taken as they are.
        v = {customStart.year(), customStart.month(), customStart.day(),
             customEnd.year(), customEnd.month(), customEnd.day()};
        break;
    }
    return v;
}

QString FilterText(const TPeriodValues &v)
{
    const QString sy = Num(v.StartYear), sm = Num(v.StartMonth), sd = Num(v.StartDay);
    const QString ey = Num(v.EndYear), em = Num(v.EndMonth), ed = Num(v.EndDay);
    const QLatin1Char dash('-');
    QString t;
    // This only sizes the buffer: the multipliers match how often each number is appended below,
    // each year three times, each month twice and each day once.
    t.reserve(234 + 3 * (sy.size() + ey.size()) + 2 * (sm.size() + em.size()) + sd.size() + ed.size());
    t += QLatin1String(kP1) + QLatin1String(kP2) + sy;
    t += QLatin1String(kP3) + sy + dash + sm;
    t += QLatin1String(kP4) + ey;
    t += QLatin1String(kP5) + QLatin1String(kP2) + ey + dash + em;
    t += QLatin1String(kP6) + sy + dash + sm + dash + sd;
    t += QLatin1String(kP7) + ey + dash + em + dash + ed;
    t += QLatin1String(kP8);
    return t;
}

QString FilterCode(const QString &filterText)
{
    // Base64 uses "=" only as trailing padding, so cutting at the first one drops all of it: text
    // whose UTF-8 length leaves one byte over ends in "==" and loses both.
    const QString code = EncodeBase64(filterText.toUtf8());
    const qsizetype fill = code.indexOf(QLatin1Char('='));
    return fill < 0 ? code : code.left(fill);
}

QString FilterParameter(const std::optional<TPeriodValues> &values)
{
    // No values means Anytime, so no filter part is added to the address.
    if (!values)
        return QString();
    return FilterParameterPrefix + FilterCode(FilterText(*values));
}

QString SearchAddress(const QString &kindValue, const QString &queryText,
                      const QString &filterParameter)
{
    // kindValue is the lower-case kind value from the form, such as "photos", placed as one path
    // segment; the filter follows the query unchanged.
    return FacebookSiteURL + QStringLiteral("/search/") + kindValue + QStringLiteral("/?q=")
        + queryText + filterParameter;
}

TSearchPlan ComposeSearch(const TSearchRequest &request, const QDateTime &now)
{
    TSearchPlan plan;
    // A site alone is enough to search; nothing is opened only when both phrase and site are blank
    // after trimming.
    if (Trim(request.Phrase).isEmpty() && Trim(request.Site).isEmpty()) {
        plan.Warning = EnterPhraseWarning;
        return plan;
    }
    const QString query = SearchQueryText(request.Phrase, request.Site);
    const QString filter = FilterParameter(
        PeriodValues(request.Period, now, request.CustomStart, request.CustomEnd));
    for (const TResultKind &kind : request.Kinds) {
        if (kind.Ticked)
            plan.Addresses << SearchAddress(kind.Value, query, filter);
    }
    // With no ticked kind there is no address, and the plan carries the kind warning instead.
    if (plan.Addresses.isEmpty())
        plan.Warning = SelectKindWarning;
    return plan;
}
