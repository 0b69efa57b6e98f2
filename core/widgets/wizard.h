#pragma once

// The wizard framework: a controller creates one page window after the other, shows it, and moves to
// the next, previous or a chosen page by how the page was closed. Pages share their inputs through the
// controller's name=value store. A page may stay open non-modally and resume the wizard later through
// the main window (MsgProgramCommand code 29 with the controller as lParam).

#include "core/base/tk_lists.h"
#include "core/widgets/base_forms.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QFrame;
class QPushButton;
class TWizardForm;

// Page results: the modal results of the page windows.
enum TWizardPageResult : int {
    wrNone = 0,
    wrOK = 1,     // forward
    wrCancel = 2, // end
    wrAbort = 3,  // end; preset before each page
    wrRetry = 4,  // back
    wrYes = 6,    // finish
};

class TAbstractWizardCtrl {
public:
    TAbstractWizardCtrl();
    virtual ~TAbstractWizardCtrl();
    TAbstractWizardCtrl(const TAbstractWizardCtrl &) = delete;
    TAbstractWizardCtrl &operator=(const TAbstractWizardCtrl &) = delete;

    // Runs the pages from the index until the wizard ends or a non-modal page is shown.
    void Run(int startIndex);
    // Goes on after a non-modal page closed (the page set PageResult and posted code 29).
    void ContinueAfterPage();
    // ContinueAfterPage for the wizard a code-29 message names, unless it is gone: its page may have
    // been deleted, and the waiting wizard with it, before the message came.
    static void ContinueWizard(qintptr controller);

    // The stored value, trimmed; empty when absent (at most 255 characters).
    QString GetValue(const QString &name) const;
    // Stores under the trimmed name; an empty value removes the entry.
    void SetValue(const QString &name, const QString &value);

    int PageIndex = 0;
    int ForcedIndex = -1; // a page may set the index to go to next
    int PreviousIndex = 0;
    QStringList Store; // name=value lines
    TWizardForm *Page = nullptr;
    TtnkString PageCaption;
    TtnkString PageInfo;
    int PageResult = wrNone;
    bool FreeOnEnd = false; // the wizard frees itself when it ends

protected:
    // Creates the page of the index into Page; the base releases the open page. A subclass calls the
    // base, then creates its page (none for an index without one).
    virtual void CreatePage(int index);
    virtual bool IsModalPage(int index);
    // The index to go to, or a negative number to let the page result decide. Base: the forced index.
    virtual int NextPageIndex(int index);

    void ReleasePage();

private:
    friend class TWizardForm;
    bool m_waiting = false; // a non-modal page is open and Run has returned

    static bool Ends(int result) { return result == wrCancel || result == wrAbort || result == wrYes; }
};

// The base of every wizard page: a dialog with the bottom panel Panel3 and its buttons BackBtn,
// FwdBtn, CancelBtn and HelpBtn. Put the page's controls into Content().
class TWizardForm : public TTNKDialogForm {
    Q_OBJECT
public:
    explicit TWizardForm(QWidget *parent = nullptr);
    ~TWizardForm() override;

    // Set by the controller before the page is shown.
    TAbstractWizardCtrl *Controller = nullptr;

    QWidget *Content() const { return m_content; }
    QFrame *Panel3() const { return m_panel; }
    QPushButton *BackBtn() const { return m_back; }
    QPushButton *FwdBtn() const { return m_fwd; }
    QPushButton *CancelBtn() const { return m_cancel; }
    QPushButton *HelpBtn() const { return m_help; }
    // The help topic of the Help button and of F1.
    QString HelpKeyword() const;
    void SetHelpKeyword(const QString &topic) { SetWindowHelpKeyword(this, topic); }

    // Called by the controller each time before the page is shown.
    virtual void FormActivate() {}
    // The first field of the page takes the focus, unless the page gave it to one of its own.
    void FocusFirstField();
    // Whether the page may close with that result; false keeps it open.
    virtual bool FormCloseQuery(int result)
    {
        Q_UNUSED(result);
        return true;
    }
    // Closing by the window's close box is Cancel.
    void reject() override { done(wrCancel); }
    void done(int result) override;

    void HelpBtnClick();
    // The non-modal protocol: store the result with the controller and post code 29 to the main window.
    void ResumeWizard(int result);

protected:
    // The forward button; the base closes with OK.
    virtual void FwdBtnClick() { done(wrOK); }

private:
    QWidget *m_content;
    QFrame *m_panel;
    QPushButton *m_back;
    QPushButton *m_fwd;
    QPushButton *m_cancel;
    QPushButton *m_help;
};
