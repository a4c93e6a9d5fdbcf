// The size-limited window: the clamping order, the rectangle handed to the
// window service, and changes that do not come from SetBounds.
#include "saved/ConstrainedForm.h"
#include "support/testsupport.h"

#include <QTest>

namespace {

// Records each SetWindowRect call. It installs itself as the window service for its lifetime and
// removes itself when destroyed, so each test makes one before the form.
class RecordingWindowService : public IWindowService {
public:
    RecordingWindowService() { SetWindowService(this); }
    ~RecordingWindowService() override { SetWindowService(nullptr); }
    void SetWindowRect(QWidget *form, const TRectF &rect) override
    {
        Forms << form;
        Rects << rect;
        auto *f = static_cast<TForm *>(form);
        // The frame before the change, which shows that the service is called before the form
        // records its new frame.
        FramesAtCall << QRect(f->Left(), f->Top(), f->Width(), f->Height());
    }
    QList<QWidget *> Forms;
    QList<TRectF> Rects;
    QList<QRect> FramesAtCall;   // the form's frame when the service was asked
};

// Limits in declaration order: MaxHeight, MaxLeft, MaxWidth, MaxTop,
// MinHeight, MinLeft, MinWidth, MinTop.
TFormConstraints limits(const QList<int> &v)
{
    // value() gives 0 for a missing entry, so an empty list means no limits at all.
    TFormConstraints c;
    c.MaxHeight = v.value(0);
    c.MaxLeft = v.value(1);
    c.MaxWidth = v.value(2);
    c.MaxTop = v.value(3);
    c.MinHeight = v.value(4);
    c.MinLeft = v.value(5);
    c.MinWidth = v.value(6);
    c.MinTop = v.value(7);
    return c;
}

} // namespace

class TestConstrainedForm : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void setBoundsClamps_data()
    {
        QTest::addColumn<QList<int>>("limits");
        QTest::addColumn<QRect>("requested");
        QTest::addColumn<QRect>("expected");
        //                                    MaxH MaxL MaxW MaxT MinH MinL MinW MinT
        QTest::newRow("no limits, negative edges") << QList<int>{} << QRect(-50, -20, 300, 200) << QRect(-50, -20, 300, 200);
        QTest::newRow("min width raises") << QList<int>{0, 0, 0, 0, 0, 0, 500, 0} << QRect(10, 20, 300, 200) << QRect(10, 20, 500, 200);
        QTest::newRow("min width leaves wider") << QList<int>{0, 0, 0, 0, 0, 0, 500, 0} << QRect(10, 20, 800, 200) << QRect(10, 20, 800, 200);
        // The minimum is applied first and the maximum after it: 100 is raised to 600 and then cut
        // to 500.
        QTest::newRow("max below min: max wins") << QList<int>{0, 0, 500, 0, 0, 0, 600, 0} << QRect(0, 0, 100, 100) << QRect(0, 0, 500, 100);
        QTest::newRow("max below min, wide request") << QList<int>{0, 0, 500, 0, 0, 0, 600, 0} << QRect(0, 0, 900, 100) << QRect(0, 0, 500, 100);
        // Any negative limit counts as none, like 0.
        QTest::newRow("negative limit is none") << QList<int>{-5, -5, -5, -5, -5, -5, -5, -5} << QRect(-9, -9, 1, 1) << QRect(-9, -9, 1, 1);
        QTest::newRow("min left 0 allows negative") << QList<int>{} << QRect(-100, 0, 10, 10) << QRect(-100, 0, 10, 10);
        // MinLeft 0 is no limit (see the row above), but 1 moves a left edge of -100 up to 1.
        QTest::newRow("min left 1 bounds") << QList<int>{0, 0, 0, 0, 0, 1, 0, 0} << QRect(-100, 0, 10, 10) << QRect(1, 0, 10, 10);
        QTest::newRow("max edges") << QList<int>{0, 300, 0, 200, 0, 0, 0, 0} << QRect(900, 900, 10, 10) << QRect(300, 200, 10, 10);
        QTest::newRow("height pair") << QList<int>{400, 0, 0, 0, 300, 0, 0, 0} << QRect(0, 0, 10, 100) << QRect(0, 0, 10, 300);
        QTest::newRow("max height") << QList<int>{400, 0, 0, 0, 300, 0, 0, 0} << QRect(0, 0, 10, 900) << QRect(0, 0, 10, 400);
        // Raising the width keeps the left edge at 700 and moves only the right edge.
        QTest::newRow("width limit never moves left") << QList<int>{0, 0, 0, 0, 0, 0, 500, 0} << QRect(700, 5, 300, 200) << QRect(700, 5, 500, 200);
    }
    void setBoundsClamps()
    {
        QFETCH(QList<int>, limits);
        QFETCH(QRect, requested);
        QFETCH(QRect, expected);
        RecordingWindowService service;
        TConstrainedForm form;
        form.Constraints() = ::limits(limits);
        form.SetBounds(requested.left(), requested.top(), requested.width(), requested.height());
        QCOMPARE(service.Forms, QList<QWidget *>({&form}));
        const TRectF r = service.Rects.value(0);
        // TRectF holds left, top, right and bottom, e.g. (10,20,500x200) becomes {10, 20, 510,
        // 220}.
        QCOMPARE(r, (TRectF{float(expected.left()), float(expected.top()), float(expected.left() + expected.width()),
                            float(expected.top() + expected.height())}));
        // The static Clamp has to give the same rectangle that SetBounds applied.
        QCOMPARE(TConstrainedForm::Clamp(form.Constraints(), requested.left(), requested.top(), requested.width(),
                                         requested.height()),
                 expected);
        QCOMPARE(QRect(form.Left(), form.Top(), form.Width(), form.Height()), expected);
    }

    void newLimitWaitsForTheNextChange()
    {
        RecordingWindowService service;
        TConstrainedForm form;
        form.SetBounds(10, 10, 400, 400);
        // Changing the limits directly resizes nothing until the next change of bounds.
        form.Constraints().MinWidth = 500;
        form.Constraints().MinHeight = 500;
        QCOMPARE(form.Width(), 400);
        // SetLeft applies all the limits again, so width and height rise to 500 as well.
        form.SetLeft(20);
        QCOMPARE(QRect(form.Left(), form.Top(), form.Width(), form.Height()), QRect(20, 10, 500, 500));
        form.SetWidth(300);
        QCOMPARE(form.Width(), 500);
        form.SetWidth(700);
        QCOMPARE(form.Width(), 700);
        // Four calls: SetBounds, SetLeft and the two SetWidth calls.
        QCOMPARE(service.Rects.size(), 4);
        // The service is asked before the form records its new frame.
        QCOMPARE(service.FramesAtCall.at(1), QRect(10, 10, 400, 400));
        // Left 20 and top 10 give right 20+500 = 520 and bottom 10+500 = 510.
        QCOMPARE(service.Rects.at(1), (TRectF{20, 10, 520, 510}));
    }

    void changesBesideSetBoundsAreClamped()
    {
        RecordingWindowService service;
        TConstrainedForm form;
        form.Constraints().MinWidth = 500;
        form.Constraints().MinHeight = 500;
        form.SetBounds(0, 0, 600, 600);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The window manager is told the minimum, so the user cannot drag below it.
        QVERIFY(form.minimumWidth() > 0 && form.minimumWidth() <= 500);
        QVERIFY(form.minimumHeight() > 0 && form.minimumHeight() <= 500);
        // A resize that bypasses SetBounds, as the user's does, still ends clamped.
        form.setMinimumSize(0, 0);
        service.Rects.clear();
        form.resize(200, 200);
        // QTRY is needed because the clamp arrives after the window system has processed the
        // resize.
        QTRY_COMPARE(form.Width(), 500);
        QCOMPARE(form.Height(), 500);
        QVERIFY(!service.Rects.isEmpty());
        // SetClientSize is clamped to the same 500 as well.
        form.SetClientSize(100, 100);
        QTRY_COMPARE(form.Width(), 500);
    }
};

QTEST_MAIN(TestConstrainedForm)
#include "tst_constrainedform.moc"
