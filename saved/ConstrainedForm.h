#pragma once
// A window whose position and size are held within optional limits: a
// smallest and a largest width, height, left edge and top edge (outer frame,
// screen coordinates). A limit of 0 or below means no limit.
#include "platform/Forms.h"

class TFormConstraints {
public:
    TFormConstraints() = default;

    int MaxHeight = 0;
    int MaxLeft = 0;
    int MaxWidth = 0;
    int MaxTop = 0;
    int MinHeight = 0;
    int MinLeft = 0;
    int MinWidth = 0;
    int MinTop = 0;
};

// The rectangle a window service receives: left, top, right, bottom.
struct TRectF {
    float Left = 0;
    float Top = 0;
    float Right = 0;
    float Bottom = 0;
    bool operator==(const TRectF &o) const = default;
};

// Sets a native window's outer frame. The default service leaves the frame
// to the form's own setter; tests install a recording one.
class IWindowService {
public:
    virtual ~IWindowService() = default;
    virtual void SetWindowRect(QWidget *form, const TRectF &rect) = 0;
};

// The service in use.
IWindowService &WindowService();
// Installs another service (not owned); nullptr restores the default.
void SetWindowService(IWindowService *service);

class TConstrainedForm : public TForm {
    Q_OBJECT
public:
    explicit TConstrainedForm(QWidget *parent = nullptr);

    // The limits, changed in place (Constraints().MinWidth = 500). Writing a
    // limit only stores it; the next change of position or size obeys it.
    TFormConstraints &Constraints() { return m_constraints; }
    const TFormConstraints &Constraints() const { return m_constraints; }

    // Clamps the requested frame (width, height, left, top; within each the
    // minimum first, then the maximum), hands it to the window service, then
    // applies it.
    void SetBounds(int left, int top, int width, int height) override;

    // The frame SetBounds makes of a request.
    static QRect Clamp(const TFormConstraints &c, int left, int top, int width, int height);

protected:
    // The user's moving and resizing: the window manager is told the size
    // limits, and a frame that still breaks a limit is put back through
    // SetBounds.
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void EnforceCurrentFrame();
    void UpdateSizeHints();

    TFormConstraints m_constraints;
    bool m_inSetBounds = false;
};
