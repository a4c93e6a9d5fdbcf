// The search composition without a window and without the real clock: the
// query text, the period values for every kind of "now", the filter text and
// its code, the addresses and the two warnings.
#include "main/SearchQuery.h"
#include "support/testsupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

Q_DECLARE_METATYPE(TSearchPeriod)
Q_DECLARE_METATYPE(TPeriodValues)
Q_DECLARE_METATYPE(TPeriodButtons)

// Readable failure messages for period values.
char *toString(const TPeriodValues &v)
{
    // QCOMPARE prints this text when two period values differ. The parts are joined unpadded, so
    // March 2024 shows as "2024-3-1 to 2024-3-31". QTest::toString returns a heap string, which
    // the test framework frees.
    return QTest::toString(QStringLiteral("%1-%2-%3 to %4-%5-%6").arg(v.StartYear).arg(v.StartMonth).arg(v.StartDay)
                               .arg(v.EndYear).arg(v.EndMonth).arg(v.EndDay));
}

namespace {

// The time defaults to noon, so most rows are well away from a day boundary. Rows that test a
// boundary, such as the last second of the year or midnight on 1 January, pass hh, mm and ss
// explicitly.
QDateTime At(int y, int m, int d, int hh = 12, int mm = 0, int ss = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hh, mm, ss));
}

// Base64 by Qt's own encoder, the fill cut off: an independent reference.
QString ReferenceCode(const QString &text)
{
    // Base64 pads the final group with "=". For example, 265 bytes are 88 full groups plus one
    // byte, which gives 89 groups of four characters, 356 in all, the last two being "=".
    QByteArray b64 = text.toUtf8().toBase64();
    // "=" is not in the Base64 alphabet, so its first occurrence can only be the start of the
    // padding. Cutting there removes the padding and nothing else.
    const qsizetype fill = b64.indexOf('=');
    if (fill >= 0)
        b64.truncate(fill);
    return QString::fromLatin1(b64);
}

QJsonObject ParseObject(const QString &text)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // A parse failure only warns. It still returns doc.object(), which is then empty, so
    // ParseFilter finds no keys and returns default values, and the comparison fails instead of
    // crashing.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        qWarning() << "not a JSON object:" << error.errorString() << text;
    return doc.object();
}

// Reads the three nested levels of a filter text back into period values.
TPeriodValues ParseFilter(const QString &text)
{
    const QJsonObject outer = ParseObject(text);
    // The middle level is JSON text stored as a string under "rp_creation_time", so it is parsed a
    // second time rather than read as a nested object.
    const QJsonObject middle = ParseObject(outer.value(QStringLiteral("rp_creation_time")).toString());
    if (middle.value(QStringLiteral("name")).toString() != QLatin1String("creation_time"))
        return {};
    const QJsonObject args = ParseObject(middle.value(QStringLiteral("args")).toString());
    // The key counts reject any extra member: the outer level holds exactly one key, the middle
    // exactly "name" and "args", and the inner level exactly six.
    if (args.keys().size() != 6 || outer.keys().size() != 1 || middle.keys().size() != 2)
        return {};
    // Both days are "year-month-day" strings. A part count other than three makes the whole parse
    // fail.
    const QStringList sd = args.value(QStringLiteral("start_day")).toString().split(QLatin1Char('-'));
    const QStringList ed = args.value(QStringLiteral("end_day")).toString().split(QLatin1Char('-'));
    if (sd.size() != 3 || ed.size() != 3)
        return {};
    // The other four members repeat parts of the two days.
    if (args.value(QStringLiteral("start_year")).toString() != sd[0]
        || args.value(QStringLiteral("start_month")).toString() != sd[0] + QLatin1Char('-') + sd[1]
        || args.value(QStringLiteral("end_year")).toString() != ed[0]
        || args.value(QStringLiteral("end_month")).toString() != ed[0] + QLatin1Char('-') + ed[1])
        return {};
    // Building the result from the split day strings makes the comparison with the expected values
    // check the two days. The four checks above tie the year and month members to those days.
    return {sd[0].toInt(), sd[1].toInt(), sd[2].toInt(), ed[0].toInt(), ed[1].toInt(), ed[2].toInt()};
}

// Builds all eight result kinds in a fixed order, ticking those whose flag is true. A shorter list
// leaves the remaining kinds unticked, so {false, true} ticks only "posts" and an empty list ticks
// none.
QList<TResultKind> Kinds(const QList<bool> &ticks)
{
    static const char *const values[] = {"top", "posts", "people", "photos",
                                         "pages", "places", "videos", "events"};
    QList<TResultKind> kinds;
    // The check against ticks.size() keeps a short list from being read past its end.
    for (int i = 0; i < 8; ++i)
        kinds.append({QLatin1String(values[i]), i < ticks.size() && ticks[i]});
    return kinds;
}

} // namespace

// Each private slot is one test. A slot ending in _data fills the rows that QTest runs through the
// slot of the same name, one row at a time.
class TestSearch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void workedExampleToTheByte()
    {
        TSearchRequest r;
        // The outer blanks are expected to vanish and the inner blank to become "+", giving
        // "red+shoes".
        r.Phrase = QStringLiteral(" red shoes ");
        r.Period = TSearchPeriod::ThisMonth;
        // Only posts and photos are ticked, so two addresses are expected, in kind order.
        r.Kinds = Kinds({false, true, false, true});
        // Any day of March gives the whole month, 1 to 31, for ThisMonth.
        const QDateTime now = At(2024, 3, 14, 9, 30);

        QCOMPARE(SearchQueryText(r.Phrase, r.Site), QStringLiteral("red+shoes"));
        // The custom dates are left invalid because a period other than Custom does not need them.
        const auto values = PeriodValues(r.Period, now, {}, {});
        QVERIFY(values);
        QCOMPARE(*values, (TPeriodValues{2024, 3, 1, 2024, 3, 31}));

        const QString text = FilterText(*values);
        // The expected text, byte for byte, as a fixture.
        const QString expectedText = QString::fromLatin1(ReadFileBytes(TestData(QStringLiteral("filter-march-2024.txt"))));
        QCOMPARE(text, expectedText);
        // A character count equal to the UTF-8 byte count shows that the filter text is pure
        // ASCII.
        QCOMPARE(text.size(), 265);
        QCOMPARE(text.toUtf8().size(), 265);

        const QString fullCode = QString::fromLatin1(text.toUtf8().toBase64());
        // 265 bytes encode to 356 characters ending in "==", as traced in ReferenceCode.
        QCOMPARE(fullCode.size(), 356);
        QVERIFY(fullCode.endsWith(QLatin1String("==")));
        const QString code = FilterCode(text);
        // FilterCode drops just those two padding characters: 356 minus 2 leaves 354.
        QCOMPARE(code, fullCode.left(354));

        const QString param = FilterParameter(values);
        QCOMPARE(param, QStringLiteral("&epa=FILTERS&filters=") + code);
        // The fixed prefix "&epa=FILTERS&filters=" has 21 characters, and 21 plus 354 gives 375.
        QCOMPARE(param.size(), 375);

        const TSearchPlan plan = ComposeSearch(r, now);
        QCOMPARE(plan.Warning, QString());
        // Each address is the kind's search path, then "?q=" with the query text, then the same
        // filter parameter.
        QCOMPARE(plan.Addresses,
                 (QStringList{QStringLiteral("https://www.facebook.com/search/posts/?q=red+shoes") + param,
                              QStringLiteral("https://www.facebook.com/search/photos/?q=red+shoes") + param}));
    }

    void periodValues_data()
    {
        QTest::addColumn<TSearchPeriod>("period");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<TPeriodValues>("expected");

        // A null QDate fills the custom columns of rows whose period ignores them.
        const QDate none;
        const auto M = TSearchPeriod::ThisMonth, LM = TSearchPeriod::LastMonth,
                   Y = TSearchPeriod::ThisYear, LY = TSearchPeriod::LastYear, C = TSearchPeriod::Custom;
        // 2024 is a leap year, so February ends on the 29th.
        QTest::newRow("this month, leap February") << M << At(2024, 2, 10) << none << none << TPeriodValues{2024, 2, 1, 2024, 2, 29};
        QTest::newRow("this month, plain February") << M << At(2023, 2, 10) << none << none << TPeriodValues{2023, 2, 1, 2023, 2, 28};
        QTest::newRow("this month, April") << M << At(2024, 4, 2) << none << none << TPeriodValues{2024, 4, 1, 2024, 4, 30};
        // 1900 is divisible by 100 but not by 400, so it is not a leap year and February ends on
        // the 28th.
        QTest::newRow("this month, February 1900") << M << At(1900, 2, 3) << none << none << TPeriodValues{1900, 2, 1, 1900, 2, 28};
        QTest::newRow("this month, last second of the year") << M << At(2024, 12, 31, 23, 59, 59) << none << none << TPeriodValues{2024, 12, 1, 2024, 12, 31};
        // ThisYear ends on today's date, not on 31 December.
        QTest::newRow("this year ends today") << Y << At(2024, 3, 15) << none << none << TPeriodValues{2024, 1, 1, 2024, 3, 15};
        QTest::newRow("this year on 1 January") << Y << At(2024, 1, 1, 0, 0, 0) << none << none << TPeriodValues{2024, 1, 1, 2024, 1, 1};
        QTest::newRow("this year on 31 December") << Y << At(2023, 12, 31) << none << none << TPeriodValues{2023, 1, 1, 2023, 12, 31};
        // LastMonth in January wraps to December of the previous year.
        QTest::newRow("last month in January") << LM << At(2025, 1, 15) << none << none << TPeriodValues{2024, 12, 1, 2024, 12, 31};
        // On 31 March, LastMonth is February, ending on the 29th in a leap year. No day is carried
        // over from the current date.
        QTest::newRow("last month, leap February") << LM << At(2024, 3, 31) << none << none << TPeriodValues{2024, 2, 1, 2024, 2, 29};
        QTest::newRow("last month in February") << LM << At(2025, 2, 28) << none << none << TPeriodValues{2025, 1, 1, 2025, 1, 31};
        QTest::newRow("last month, 31 May") << LM << At(2023, 5, 31) << none << none << TPeriodValues{2023, 4, 1, 2023, 4, 30};
        QTest::newRow("last year on 29 February") << LY << At(2024, 2, 29) << none << none << TPeriodValues{2023, 1, 1, 2023, 12, 31};
        QTest::newRow("last year on 1 January") << LY << At(2025, 1, 1, 0, 0, 0) << none << none << TPeriodValues{2024, 1, 1, 2024, 12, 31};
        QTest::newRow("custom range") << C << At(2024, 6, 1) << QDate(2024, 10, 5) << QDate(2024, 12, 25) << TPeriodValues{2024, 10, 5, 2024, 12, 25};
        // A reversed custom range is passed through as given, with no swap.
        QTest::newRow("custom range reversed") << C << At(2024, 6, 1) << QDate(2024, 12, 25) << QDate(2024, 10, 5) << TPeriodValues{2024, 12, 25, 2024, 10, 5};
        // Equal start and end dates form a valid one-day range.
        QTest::newRow("custom, untouched pickers") << C << At(2024, 6, 1) << QDate(2019, 9, 11) << QDate(2019, 9, 11) << TPeriodValues{2019, 9, 11, 2019, 9, 11};
        QTest::newRow("custom ignores now") << C << At(1999, 1, 1) << QDate(2030, 1, 2) << QDate(2031, 11, 30) << TPeriodValues{2030, 1, 2, 2031, 11, 30};
    }
    void periodValues()
    {
        QFETCH(TSearchPeriod, period);
        QFETCH(QDateTime, now);
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(TPeriodValues, expected);

        // For every row here, PeriodValues must return a value. Only Anytime yields none, which
        // anytimeHasNoFilter tests.
        const auto values = PeriodValues(period, now, start, end);
        QVERIFY(values);
        QCOMPARE(*values, expected);

        // The filter text carries exactly these values, as valid nested JSON,
        // ASCII only, with the length the pieces give.
        const QString text = FilterText(*values);
        QCOMPARE(ParseFilter(text), expected);
        const auto len = [](int n) { return int(QString::number(n).size()); };
        // The 234 fixed characters are the text without digits. Each year appears three times (in
        // year, month and day), each month twice, and each day once. For March 2024 that is 234 +
        // 3×8 + 2×2 + 1 + 2 = 265.
        QCOMPARE(text.size(), 234 + 3 * (len(expected.StartYear) + len(expected.EndYear))
                                  + 2 * (len(expected.StartMonth) + len(expected.EndMonth))
                                  + len(expected.StartDay) + len(expected.EndDay));
        QCOMPARE(text.toUtf8().size(), text.size());
        // ReferenceCode comes from Qt's encoder, so FilterCode is checked against an independent
        // Base64 result for every row.
        QCOMPARE(FilterCode(text), ReferenceCode(text));
    }

    void anytimeHasNoFilter()
    {
        // Anytime yields no values even when valid custom dates are supplied.
        QVERIFY(!PeriodValues(TSearchPeriod::Anytime, At(2024, 3, 1), QDate(2024, 1, 1), QDate(2024, 1, 2)));
        // No values means an empty parameter, so the addresses below carry no filter at all.
        QCOMPARE(FilterParameter(std::nullopt), QString());

        TSearchRequest r;
        r.Phrase = QStringLiteral("red shoes");
        r.Kinds = Kinds({true, true});
        // The period is left at its default, which this test expects to produce unfiltered
        // addresses.
        const TSearchPlan plan = ComposeSearch(r, At(2024, 3, 1));
        QCOMPARE(plan.Addresses, (QStringList{QStringLiteral("https://www.facebook.com/search/top/?q=red+shoes"),
                                              QStringLiteral("https://www.facebook.com/search/posts/?q=red+shoes")}));
    }

    // 265 bytes leave one over (two "=" go), 269 two over (one "=" goes),
    // 267 and 264 none (nothing goes).
    void filterCodeCut_data()
    {
        QTest::addColumn<TPeriodValues>("values");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("removed");
        QTest::newRow("this month, March 2024") << TPeriodValues{2024, 3, 1, 2024, 3, 31} << 265 << 2;
        // 269 bytes are 89 full groups plus two bytes, so one "=" pads the last group. The digits
        // give 234 + 24 + 8 + 3 = 269.
        QTest::newRow("custom 5 Oct to 25 Dec 2024") << TPeriodValues{2024, 10, 5, 2024, 12, 25} << 269 << 1;
        // 267 is exactly 3 × 89, so there is no padding. The digits give 234 + 24 + 6 + 3.
        QTest::newRow("last year in 2024") << TPeriodValues{2023, 1, 1, 2023, 12, 31} << 267 << 0;
        // 264 is exactly 3 × 88, so there is no padding. The digits give 234 + 24 + 4 + 2.
        QTest::newRow("custom 1 January 2024 alone") << TPeriodValues{2024, 1, 1, 2024, 1, 1} << 264 << 0;
    }
    void filterCodeCut()
    {
        QFETCH(TPeriodValues, values);
        QFETCH(int, bytes);
        QFETCH(int, removed);
        const QString text = FilterText(values);
        QCOMPARE(text.toUtf8().size(), bytes);
        const QString full = QString::fromLatin1(text.toUtf8().toBase64());
        const QString code = FilterCode(text);
        QCOMPARE(full.size() - code.size(), removed);
        QVERIFY(!code.contains(QLatin1Char('=')));
        // The code must be a prefix of the full encoding, so only trailing characters are removed.
        QCOMPARE(code, full.left(code.size()));
    }

    void queryText_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("expected");
        // An empty phrase adds no leading "+" before the site.
        QTest::newRow("only the second field") << "" << "handmade" << "handmade";
        // A site of blanks adds nothing, not even a trailing "+".
        QTest::newRow("only the first field") << "red shoes" << "  " << "red+shoes";
        QTest::newRow("both fields") << "red shoes" << "handmade" << "red+shoes+handmade";
        // Inner blanks are not collapsed: each one becomes its own "+".
        QTest::newRow("inner double blank") << "red  shoes" << "" << "red++shoes";
        // Control characters at either end of both fields are expected to be trimmed, not just
        // blanks.
        QTest::newRow("control characters trimmed") << "\t red shoes \r\n" << "\x01 x \x1f" << "red+shoes+x";
        // A tab inside the text is kept and percent-escaped.
        QTest::newRow("inner tab escaped") << "red\tshoes" << "" << "red%09shoes";
        // "+", "&", "#" and "%" are each escaped (%2B, %26, %23, %25), because otherwise they
        // would change how the address is read.
        QTest::newRow("special characters escaped") << "a+b & c#d" << "100%" << "a%2Bb+%26+c%23d+100%25";
        // Letters beyond ASCII are expected to stay as they are, unescaped.
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("Café straße") << QString::fromUtf8("日本")
                                              << QString::fromUtf8("Café+straße+日本");
        // "/", "?" and "=" inside the query are left unescaped.
        QTest::newRow("web site") << "free shipping" << "example.com/path?x=1" << "free+shipping+example.com/path?x=1";
    }
    void queryText()
    {
        QFETCH(QString, phrase);
        QFETCH(QString, site);
        QFETCH(QString, expected);
        QCOMPARE(SearchQueryText(phrase, site), expected);

        // The address carries the query exactly, nothing encoded further.
        TSearchRequest r;
        r.Phrase = phrase;
        r.Site = site;
        // Only the eighth kind, "events", is ticked. The period is left at its default, which adds
        // no filter, so exactly one address is expected.
        r.Kinds = Kinds({false, false, false, false, false, false, false, true});
        const TSearchPlan plan = ComposeSearch(r, At(2024, 3, 1));
        QCOMPARE(plan.Addresses, QStringList{QStringLiteral("https://www.facebook.com/search/events/?q=") + expected});
    }

    // What changes an address's meaning is escaped, and a standard URL
    // parser, reading the query as a form does ("+" a blank), gets back
    // exactly what was typed, with the period filter intact.
    void addressReadsBackAsTyped_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("typed");
        QTest::newRow("hashtag") << "#travel" << "" << "%23travel" << "#travel";
        QTest::newRow("plus signs") << "C++ jobs" << "" << "C%2B%2B+jobs" << "C++ jobs";
        QTest::newRow("percent sign") << "50% off" << "" << "50%25+off" << "50% off";
        QTest::newRow("ampersand in a site") << "" << "a&b.com" << "a%26b.com" << "a&b.com";
        QTest::newRow("ampersand between words") << "tom & jerry" << "" << "tom+%26+jerry" << "tom & jerry";
        // The typed "%" is escaped, so a parser reads back "%23" literally rather than as "#".
        QTest::newRow("escape typed as text") << "%23" << "" << "%2523" << "%23";
        QTest::newRow("pasted line break") << "red\r\nshoes" << "" << "red%0D%0Ashoes" << "red\r\nshoes";
        QTest::newRow("tab and delete") << "a\tb\x7f" << "" << "a%09b%7F" << "a\tb\x7f";
        // Each field is trimmed on its own, and the two are joined by one blank.
        QTest::newRow("hashes in both fields") << " #tbt " << "c# tips" << "%23tbt+c%23+tips" << "#tbt c# tips";
        QTest::newRow("letters, digits and blanks as before") << "red shoes 2024" << "handmade"
                                                              << "red+shoes+2024+handmade" << "red shoes 2024 handmade";
        QTest::newRow("letters beyond ASCII") << QString::fromUtf8("Café #日本") << ""
                                              << QString::fromUtf8("Café+%23日本") << QString::fromUtf8("Café #日本");
        QTest::newRow("web site") << "free shipping" << "example.com/path?x=1"
                                  << "free+shipping+example.com/path?x=1" << "free shipping example.com/path?x=1";
    }
    void addressReadsBackAsTyped()
    {
        QFETCH(QString, phrase);
        QFETCH(QString, site);
        QFETCH(QString, query);
        QFETCH(QString, typed);
        TSearchRequest r;
        r.Phrase = phrase;
        r.Site = site;
        r.Period = TSearchPeriod::ThisMonth;
        r.Kinds = Kinds({false, true});
        // These are the values ThisMonth gives for 14 March 2024, written out to build the
        // expected parameter independently.
        const TPeriodValues march{2024, 3, 1, 2024, 3, 31};
        const TSearchPlan plan = ComposeSearch(r, At(2024, 3, 14));
        QCOMPARE(plan.Addresses, QStringList{QStringLiteral("https://www.facebook.com/search/posts/?q=") + query
                                             + FilterParameter(march)});

        // StrictMode rejects characters that are not allowed in an address, so validity shows the
        // escaping covers everything it must. The absence of a fragment shows that no "#" stayed
        // raw.
        const QUrl url(plan.Addresses.constFirst(), QUrl::StrictMode);
        QVERIFY2(url.isValid(), qPrintable(url.errorString()));
        QVERIFY(!url.hasFragment());
        QCOMPARE(url.host(), QStringLiteral("www.facebook.com"));
        QCOMPARE(url.path(), QStringLiteral("/search/posts/"));
        // FullyEncoded keeps the values as they appear in the address. Exactly three items show
        // that no typed "&" split the query.
        const QList<QPair<QString, QString>> items = QUrlQuery(url).queryItems(QUrl::FullyEncoded);
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).first, QStringLiteral("q"));
        QCOMPARE(items.at(1), qMakePair(QStringLiteral("epa"), QStringLiteral("FILTERS")));
        QCOMPARE(items.at(2), qMakePair(QStringLiteral("filters"), FilterCode(FilterText(march))));
        QString value = items.at(0).second;
        // Form decoding turns "+" into a blank before percent-decoding. A typed "+" arrives as
        // %2B, so it turns back into "+" only after that step.
        value.replace(QLatin1Char('+'), QLatin1Char(' '));
        QCOMPARE(QUrl::fromPercentEncoding(value.toUtf8()), typed);
    }

    void warnings_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QString>("site");
        QTest::addColumn<bool>("anyTicked");
        QTest::addColumn<TSearchPeriod>("period");
        QTest::addColumn<QString>("warning");
        // An empty phrase warns first, even when no kind is ticked.
        QTest::newRow("both empty, none ticked") << "" << "" << false << TSearchPeriod::ThisMonth << "Enter a search phrase";
        // Blanks and line breaks count as empty in both fields, even with every kind ticked.
        QTest::newRow("only blanks, all ticked") << " \t " << "\r\n" << true << TSearchPeriod::Anytime << "Enter a search phrase";
        QTest::newRow("none ticked, anytime") << "shoes" << "" << false << TSearchPeriod::Anytime << "Select a post type to search";
        // A Custom period with valid dates adds no warning of its own, so the kind warning is the
        // one shown.
        QTest::newRow("none ticked, custom") << "" << "shoes" << false << TSearchPeriod::Custom << "Select a post type to search";
    }
    void warnings()
    {
        QFETCH(QString, phrase);
        QFETCH(QString, site);
        QFETCH(bool, anyTicked);
        QFETCH(TSearchPeriod, period);
        QFETCH(QString, warning);
        TSearchRequest r;
        r.Phrase = phrase;
        r.Site = site;
        r.Period = period;
        // Fixed valid custom dates keep the Custom row from failing for lack of dates.
        r.CustomStart = r.CustomEnd = QDate(2019, 9, 11);
        // Eight true flags tick every kind. An empty list ticks none.
        r.Kinds = Kinds(anyTicked ? QList<bool>(8, true) : QList<bool>{});
        const TSearchPlan plan = ComposeSearch(r, At(2024, 3, 1));
        QCOMPARE(plan.Warning, warning);
        // Whenever a warning is given, no address is built.
        QVERIFY(plan.Addresses.isEmpty());
    }

    void allKindsInItemOrder()
    {
        TSearchRequest r;
        r.Phrase = QStringLiteral("handmade");
        r.Period = TSearchPeriod::LastYear;
        r.Kinds = Kinds(QList<bool>(8, true));
        // On 4 July 2024, LastYear covers the whole of 2023.
        const TSearchPlan plan = ComposeSearch(r, At(2024, 7, 4));
        const QString param = FilterParameter(TPeriodValues{2023, 1, 1, 2023, 12, 31});
        QStringList expected;
        // The addresses follow the fixed kind order of Kinds, top through events.
        for (const char *v : {"top", "posts", "people", "photos", "pages", "places", "videos", "events"})
            expected << QStringLiteral("https://www.facebook.com/search/%1/?q=handmade").arg(QLatin1String(v)) + param;
        QCOMPARE(plan.Addresses, expected);
        QVERIFY(plan.Warning.isEmpty());
    }

    void periodFromButtons_data()
    {
        QTest::addColumn<TPeriodButtons>("buttons");
        QTest::addColumn<TSearchPeriod>("expected");
        // The rows build on one another, each selecting one more button. This shows that Custom
        // outranks ThisYear, which outranks LastMonth, which outranks LastYear.
        TPeriodButtons b;
        QTest::newRow("none selected is anytime") << b << TSearchPeriod::Anytime;
        b.LastYear = true;
        QTest::newRow("last year") << b << TSearchPeriod::LastYear;
        b.LastMonth = true;
        QTest::newRow("last month before last year") << b << TSearchPeriod::LastMonth;
        b.ThisYear = true;
        QTest::newRow("this year before last month") << b << TSearchPeriod::ThisYear;
        b.Custom = true;
        QTest::newRow("custom first") << b << TSearchPeriod::Custom;
    }
    void periodFromButtons()
    {
        QFETCH(TPeriodButtons, buttons);
        QFETCH(TSearchPeriod, expected);
        QCOMPARE(SelectedPeriod(buttons), expected);
    }
};

// Runs the tests with a core application only, so no window or display is needed.
QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
