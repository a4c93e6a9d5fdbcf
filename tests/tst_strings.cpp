// Text helpers of the platform layer: the general number format, with the
// decimal separator given and the exponent form for tiny and huge numbers.
#include "platform/Strings.h"

#include <QTest>
#include <limits>

// Table-driven check of FormatGeneral: each row gives a value, the text that takes the place of
// the decimal point, and the exact text expected back.
class TestStrings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void generalFormat_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("separator");
        QTest::addColumn<QString>("written");
        QTest::newRow("zero") << 0.0 << "." << "0";
        QTest::newRow("negative zero") << -0.0 << "." << "0";
        QTest::newRow("whole") << 170.0 << "." << "170";
        QTest::newRow("whole with zeros") << 1000.0 << "." << "1000";
        QTest::newRow("fraction, point") << 203.5 << "." << "203.5";
        QTest::newRow("fraction, comma") << 203.5 << "," << "203,5";
        QTest::newRow("negative") << -2.25 << "." << "-2.25";
        // 0.1f widened to double is 0.100000001490116119…, so the row expects the widening error
        // to show once rounded to 15 significant digits.
        QTest::newRow("single precision shown") << double(0.1f) << "." << "0.100000001490116";
        QTest::newRow("a third, 15 digits") << 1.0 / 3 << "." << "0.333333333333333";
        // In double, 0.1 + 0.2 is 0.30000000000000004; at 15 significant digits that is
        // 0.300000000000000, and the trailing zeros are dropped.
        QTest::newRow("rounded to 15 digits") << 0.1 + 0.2 << "." << "0.3";
        // Rounding at the fifteenth digit can carry into a new leading digit: 0.9999999999999999
        // becomes plain 1, with no separator left.
        QTest::newRow("rounding carries") << 0.9999999999999999 << "." << "1";
        QTest::newRow("exactly 0.0001") << 0.0001 << "." << "0.0001";
        // Below 0.0001 the exponent form starts, written with a capital E, no plus sign and no
        // padded exponent.
        QTest::newRow("below 0.0001") << 0.00001 << "." << "1E-5";
        QTest::newRow("below 0.0001, comma") << 0.000015 << "," << "1,5E-5";
        QTest::newRow("negative, tiny") << -0.00001 << "." << "-1E-5";
        QTest::newRow("tiny single precision") << double(1e-5f) << "." << "9.99999974737875E-6";
        QTest::newRow("exponent of three digits") << 1e-300 << "." << "1E-300";
        QTest::newRow("15 digits, whole") << 123456789012345.0 << "." << "123456789012345";
        // The whole-number form stops at 15 digits; 10^15 has 16, so it switches to exponent form,
        // with a positive exponent written unsigned.
        QTest::newRow("from 10^15 in exponent form") << 1e15 << "." << "1E15";
        QTest::newRow("large, comma") << 2.5e20 << "," << "2,5E20";
        // Values with no finite form are expected to write 0.
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "." << "0";
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "." << "0";
    }
    void generalFormat()
    {
        QFETCH(double, value);
        QFETCH(QString, separator);
        QFETCH(QString, written);
        QCOMPARE(FormatGeneral(value, separator), written);
    }
};

QTEST_MAIN(TestStrings)
#include "tst_strings.moc"
