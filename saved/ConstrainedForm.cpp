/*
 * Keeps a form's outer frame within TFormConstraints. SetBounds clamps the request, hands the
 * frame to the current IWindowService, applies it through TForm, and then refreshes Qt's minimum
 * and maximum sizes. Move and resize events check the current frame and send a frame that breaks a
 * limit back through SetBounds. m_inSetBounds stops the events raised while TForm applies a frame
 * from coming back in. The window service is a process-wide pointer that falls back to a
 * do-nothing default.
 */
#include "saved/ConstrainedForm.h"

#include <QMoveEvent>
#include <QResizeEvent>

namespace {

class TDefaultWindowService : public IWindowService {
public:
    // The form's own setter moves the native window right after.
    void SetWindowRect(QWidget *, const TRectF &) override {}
};

TDefaultWindowService defaultService;
// Set by SetWindowService and not owned here; null selects defaultService.
IWindowService *currentService = nullptr;

} // namespace

IWindowService &WindowService()
{
    return currentService ? *currentService : defaultService;
}

void SetWindowService(IWindowService *service)
{
    currentService = service;
}

TConstrainedForm::TConstrainedForm(QWidget *parent)
    : TForm(parent)
{
}

QRect TConstrainedForm::Clamp(const TFormConstraints &c, int left, int top, int width, int height)
{
    // A bound of 0 or below is skipped. Because the minimum is applied before the maximum, the
    // maximum wins when they conflict: MinWidth 600 and MaxWidth 400 turn 500 into 600 and then
    // into 400.
    auto clamp = [](int v, int lo, int hi) {
        if (lo > 0 && v < lo)
            v = lo;
        if (hi > 0 && v > hi)
            v = hi;
        return v;
    };
    width = clamp(width, c.MinWidth, c.MaxWidth);
    height = clamp(height, c.MinHeight, c.MaxHeight);
    left = clamp(left, c.MinLeft, c.MaxLeft);
    top = clamp(top, c.MinTop, c.MaxTop);
    return QRect(left, top, width, height);
}

void TConstrainedForm::SetBounds(int left, int top, int width, int height)
{
    const QRect r = Clamp(m_constraints, left, top, width, height);
    // The sums as whole numbers first, then each value as a float.
    const qint64 right = qint64(r.left()) + r.width();
    const qint64 bottom = qint64(r.top()) + r.height();
    WindowService().SetWindowRect(this, TRectF{float(r.left()), float(r.top()), float(right), float(bottom)});
    // While TForm applies the frame, EnforceCurrentFrame ignores any move or resize event that
    // arrives, so the frame is not clamped and set a second time from inside this call.
    m_inSetBounds = true;
    TForm::SetBounds(r.left(), r.top(), r.width(), r.height());
    m_inSetBounds = false;
    UpdateSizeHints();
}

void TConstrainedForm::UpdateSizeHints()
{
    // Tell the window manager the size limits in client terms, so that the
    // user's dragging cannot go below the minimum. Only applied when the
    // window already fits, so that a new limit moves nothing by itself.
    const int extraW = frameGeometry().width() - geometry().width();
    // Qt's minimum and maximum sizes apply to the client area, so the frame's extra width and
    // height are taken off. For example, MinWidth 500 with a frame 16 wider than the client gives
    // a client minimum of 484.
    const int extraH = frameGeometry().height() - geometry().height();
    const TFormConstraints &c = m_constraints;
    const int minW = c.MinWidth > 0 ? qMax(0, c.MinWidth - extraW) : 0;
    const int minH = c.MinHeight > 0 ? qMax(0, c.MinHeight - extraH) : 0;
    // A maximum is never below the minimum; with no maximum, QWIDGETSIZE_MAX lifts Qt's limit.
    const int maxW = c.MaxWidth > 0 ? qMax(minW, c.MaxWidth - extraW) : QWIDGETSIZE_MAX;
    const int maxH = c.MaxHeight > 0 ? qMax(minH, c.MaxHeight - extraH) : QWIDGETSIZE_MAX;
    const QSize now = size();
    if (now.width() < minW || now.height() < minH || now.width() > maxW || now.height() > maxH)
        return;
    if (minimumSize() != QSize(minW, minH))
        setMinimumSize(minW, minH);
    if (maximumSize() != QSize(maxW, maxH))
        setMaximumSize(maxW, maxH);
}

void TConstrainedForm::EnforceCurrentFrame()
{
    if (m_inSetBounds)
        return;
    const QRect now(Left(), Top(), Width(), Height());
    // SetBounds is called only when clamping would change the frame; a frame inside its limits is
    // left alone.
    if (Clamp(m_constraints, now.left(), now.top(), now.width(), now.height()) != now)
        SetBounds(now.left(), now.top(), now.width(), now.height());
}

void TConstrainedForm::moveEvent(QMoveEvent *event)
{
    TForm::moveEvent(event);
    EnforceCurrentFrame();
}

void TConstrainedForm::resizeEvent(QResizeEvent *event)
{
    TForm::resizeEvent(event);
    EnforceCurrentFrame();
}

void TConstrainedForm::showEvent(QShowEvent *event)
{
    TForm::showEvent(event);
    // Showing the window can change the frame around the client, so the hints are worked out
    // again.
    UpdateSizeHints();
}
