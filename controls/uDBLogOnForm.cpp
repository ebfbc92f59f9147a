/*
 * Lets a person log on to a database by name and password, and asks for the passwords a new
 * installation needs. The Log On button and Enter in the password box both lead to btnOKClick,
 * which has CheckPassword compare the typed password with the stored one and closes the window
 * through Finish. PasswordOK and SecurityLevel carry the outcome: the check sets them, a failed
 * check or another choice of person resets them, and ShowLogOnForm reads them once the window has
 * closed. A default password has to be replaced through ChangeTypedPassword before the log-on goes
 * through. The two smaller windows hand back what was typed without comparing it.
 */
#include "controls/uDBLogOnForm.h"

#include "controls/uChangePasswordForm.h"
#include "controls/uComboBoxes.h"
#include "controls/uDBSettingsForm.h"
#include "data/uDB.h"
#include "data/uDBLogOn.h"
#include "data/uPasswordHash.h"
#include "foundation/uFrameworkDialogs.h"
#include "foundation/uFrameworkFunctions.h"
#include "platform/dataset/EngineQuery.h"
#include "platform/rtl/Format.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

const QString PeopleTable = QStringLiteral("People");
// Asked for an empty password, for a wrong one and on closing with an empty box; a yes keeps the
// window open in all three cases.
const QString RetryQuestion = QStringLiteral("Incorrect Password, retry?");

bool Ask(const QString &aQuestion)
{
    // Without a dialog service nobody can answer, so the result is no: callers then give up
    // instead of waiting for another try.
    return GlobalDialogs() && GlobalDialogs()->SimpleCheck(aQuestion);
}

void Beep()
{
    if (GlobalDialogs())
        GlobalDialogs()->Beep();
}

QString ErrorText(const std::exception &E)
{
    // The framework's own exceptions carry their text as a QString; what() of any other is read as
    // UTF-8.
    if (const auto *e = dynamic_cast<const Exception *>(&E))
        return e->Message();
    return QString::fromUtf8(E.what());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TvqDBLogOnForm

QString TvqDBLogOnForm::AuthorsSQL()
{
    // NOT applies to the whole test "Password IS NULL", so people without a stored password are
    // left out of the list. The \r characters are plain white space to the SQL parser.
    return QStringLiteral(
        " SELECT  FullName, ID \r FROM People WHERE Current = true \r AND NOT Password IS NULL \r "
        "ORDER BY FullName ");
}

TvqDBLogOnForm::TvqDBLogOnForm(QWidget *aOwner, TvqDBObject *aDB)
    : TvqBaseInputForm(aOwner, TDeferGUI{}), FDB(aDB ? aDB : DBObject())
{
    // CreateGUI has to run here: a virtual call made while the base class is being constructed
    // would not reach this class, and CreateGUI reads FDB, which must be set first.
    CreateGUI();
    setObjectName(QStringLiteral("SecurityPicker"));
    PasswordOK = false;
    SecurityLevel = 0;
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SetClientSize(550, 200);
    SetFormFont(QStringLiteral("Tahoma"), 12);
    // Where Tahoma is missing the fallback face runs wider: the labels grow to their text.
    for (QLabel *label : {lblUser, lblPassword})
        label->resize(label->size().expandedTo(label->sizeHint()));
    m_centreOnScreen = true;
    setWindowTitle(QStringLiteral("Database logon for: ") + QGuiApplication::applicationDisplayName());
    // Created without a connection; LocalValue gives it one before each query.
    LocalQ = std::make_unique<TEngineQuery>();
    LocalQ->setObjectName(QStringLiteral("LocalQ"));
}

// Defined here and not in the header because the unique_ptr needs the complete TEngineQuery to
// delete it, and the header just declares that class.
TvqDBLogOnForm::~TvqDBLogOnForm() = default;

void TvqDBLogOnForm::CreateGUI()
{
    // No base step: the dialog keeps the colour of the form resource.
    lblDetails = new QLabel(this);
    QFont small = font();
    small.setPointSize(9);
    lblDetails->setFont(small);
    lblDetails->setWordWrap(true);
    lblDetails->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Who has not logged on yet sees which database, not where it lies (folder, address, port).
    const QString database = FDB->DatabaseName();
    // A version text "2.1" and a database "Main" give "2.1 (Main)"; with an empty database name
    // the brackets are left out too.
    lblDetails->setText(
        (GlobalDialogs() ? GlobalDialogs()->ApplicationVersion() : QString()) +
        (database.isEmpty() ? QString() : QStringLiteral(" (") + database + QStringLiteral(")")));
    Place(lblDetails, 70, 160, 450, 50);

    btnOK = new QPushButton(QStringLiteral("Log On"), this);
    // A dialog presses an auto-default button on Enter. With that off for both buttons, Enter in
    // the password box is left to eventFilter.
    btnOK->setAutoDefault(false);
    // Stays disabled until a name is chosen; the handler of currentIndexChanged enables it.
    btnOK->setEnabled(false);
    Place(btnOK, 360, 10, 180, 50);

    btnChangePassword = new QPushButton(QStringLiteral("Change Password"), this);
    btnChangePassword->setAutoDefault(false);
    // Enabled by eventFilter at the first key pressed in the password box.
    btnChangePassword->setEnabled(false);
    Place(btnChangePassword, 360, 100, 180, 50);

    lblUser = new QLabel(QStringLiteral("Log-on: select name"), this);
    Place(lblUser, 8, 3, 149, 18);

    AuthorCombo = new TvqComboBox(this);
    // A person added since the list was last read must be offered too.
    AuthorCombo->NeedsRefresh = true;
    AuthorCombo->SetSQLStr(AuthorsSQL());
    Place(AuthorCombo, 8, 30, 250, 28);

    lblPassword = new QLabel(QStringLiteral("Enter Password"), this);
    Place(lblPassword, 8, 65, 149, 18);

    edtPassword = new QLineEdit(this);
    edtPassword->setEchoMode(QLineEdit::Password);
    edtPassword->setMaxLength(MaxPasswordLength);
    Place(edtPassword, 8, 90, 250, 28);
    // Routes the box's key presses through eventFilter, which handles Enter and refuses characters
    // a password may not hold.
    edtPassword->installEventFilter(this);

    setTabOrder(AuthorCombo, edtPassword);
    setTabOrder(edtPassword, btnChangePassword);
    setTabOrder(btnChangePassword, btnOK);

    // Runs for each change of the chosen name. SecurityLevel goes back together with PasswordOK,
    // so the level found for one person cannot be reported with the ID of another.
    connect(AuthorCombo, &QComboBox::currentIndexChanged, this, [this] {
        btnOK->setEnabled(true);
        // A password checked for one person is no log-on for another.
        PasswordOK = false;
        SecurityLevel = 0;
    });
    connect(btnOK, &QPushButton::clicked, this, &TvqDBLogOnForm::btnOKClick);
    connect(btnChangePassword, &QPushButton::clicked, this, &TvqDBLogOnForm::btnChangePasswordClick);
}

void TvqDBLogOnForm::showEvent(QShowEvent *event)
{
    // The focus is set after the base class has shown the form, so the name list has it last: the
    // name is the first thing to choose.
    TvqBaseInputForm::showEvent(event);
    AuthorCombo->setFocus();
}

int TvqDBLogOnForm::AuthorID()
{
    return AuthorCombo->ID();
}

void TvqDBLogOnForm::ClearPassword()
{
    edtPassword->clear();
}

QString TvqDBLogOnForm::ScrambledPassword() const
{
    // The key is the first two characters of the name shown: for "Mary Jones" it is "Ma". A change
    // of the chosen name therefore changes the result for the same password.
    return ScramblePassword(edtPassword->text(), AuthorCombo->currentText().left(2));
}

QVariant TvqDBLogOnForm::LocalValue(const QString &aSQL)
{
    // The query is reused for every value, so it is closed before its connection and text change.
    // An exception from Open leaves it as it is; CheckPassword closes it in its handler.
    LocalQ->Close();
    LocalQ->SetConnection(FDB->Connection());
    LocalQ->SetSQL(aSQL);
    LocalQ->Open();
    QVariant value;
    // Three outcomes are kept apart: no row gives an invalid QVariant, a NULL field gives an empty
    // string, and anything else gives the field's value. CheckPassword depends on the first to
    // recognise a person who is no longer in the table.
    if (!LocalQ->IsEmpty() && LocalQ->Fields().Count() > 0)
        value = LocalQ->Fields()[0]->IsNull() ? QVariant(QString()) : LocalQ->Fields()[0]->Value();
    LocalQ->Close();
    return value;
}

bool TvqDBLogOnForm::CheckPassword()
{
    // Reads the stored password, has CheckStoredPassword judge the typed one, and asks for the
    // security level once the password is right. The outcome is left in PasswordOK, SecurityLevel
    // and FDefaultTyped; the return value repeats PasswordOK.
    const int id = AuthorID();
    const QString typed = edtPassword->text();
    // Cleared before anything can fail, so a failed check does not leave the answer of an earlier
    // one behind.
    FDefaultTyped = false;
    TvqPasswordCheck check;
    try {
        const QVariant stored =
            LocalValue(Format(QStringLiteral("SELECT Password FROM  %s WHERE ID = %d "), {PeopleTable, id}));
        // Without a row there is nothing to compare with, and check stays as it was constructed.
        if (stored.isValid())
            check = CheckStoredPassword(stored.toString(), typed, AuthorCombo->currentText(),
                                        DefaultLogOnPassword());
        // A NULL level comes back from LocalValue as an empty string, which toInt() turns into 0.
        if (check.Right)
            SecurityLevel = LocalValue(Format(QStringLiteral("SELECT SecurityLevelID FROM %s WHERE ID = %d "),
                                              {PeopleTable, id}))
                                .toInt();
    } catch (const std::exception &e) {
        // LocalValue may have been interrupted between Open and Close, so the query is closed here
        // before the next attempt.
        LocalQ->Close();
        ShowMessageOrTrace(ErrorText(e));
        PasswordOK = false;
        SecurityLevel = 0;
        return false;
    }
    if (!check.Right) {
        // The caller's question says so: one dialog for one wrong password.
        PasswordOK = false;
        SecurityLevel = 0;
        return false;
    }
    PasswordOK = true;
    // An older form, or a hash of a lower cost, is replaced by a hash of today's cost.
    if (check.NeedsRehash && !SetPersonPassword(id, typed))
        DebugLogFmt(
            QStringLiteral("The stored password of person %d could not be brought to the current form."),
            {id});
    // Set last, after the password is accepted; btnOKClick reads it to demand a new password.
    FDefaultTyped = check.IsDefault;
    return true;
}

void TvqDBLogOnForm::Finish(int aResult)
{
    // done() ends the dialog without passing through reject(), where FormCloseQuery could ask the
    // retry question a second time.
    done(aResult);
}

void TvqDBLogOnForm::btnOKClick()
{
    // An empty password is not checked against the database. A yes to the question leaves the
    // window open; a no closes it as rejected, without ending the application.
    if (edtPassword->text().isEmpty()) {
        if (!Ask(RetryQuestion)) {
            SecurityLevel = 0;
            PasswordOK = false;
            Finish(QDialog::Rejected);
        }
        return;
    }
    if (CheckPassword()) {
        // Whoever knows the installation's default password could log on as her: she chooses
        // her own before anything else, or does not log on.
        if (FDefaultTyped) {
            ShowMessageOrTrace(QStringLiteral(
                "Your password is still the default one, which others know. Please choose a password "
                "of your own before you go on."));
            // Cancelling the change or failing to store it takes the accepted check back. The
            // window stays open with an empty box, and the next attempt starts from the beginning.
            if (!ChangeTypedPassword()) {
                PasswordOK = false;
                SecurityLevel = 0;
                edtPassword->clear();
                edtPassword->setFocus();
                return;
            }
        }
        Finish(QDialog::Accepted);
        return;
    }
    // Reached after a wrong password or a failed query. Giving up here also ends the application,
    // after the dialog itself has been closed.
    if (!Ask(RetryQuestion)) {
        PasswordOK = false;
        SecurityLevel = 0;
        Finish(QDialog::Rejected);
        TerminateApplication();
        return;
    }
    edtPassword->setFocus();
    // The wrong password is selected, so the next key replaces it.
    edtPassword->selectAll();
}

bool TvqDBLogOnForm::FormCloseQuery()
{
    // With text in the box the window may close without a question. With an empty box, yes means
    // another try and keeps the window open; no clears the outcome, so ShowLogOnForm reports no
    // log-on.
    if (!edtPassword->text().isEmpty())
        return true;
    if (Ask(RetryQuestion))
        return false;
    SecurityLevel = 0;
    PasswordOK = false;
    return true;
}

// The window's close box and Escape both arrive here.
void TvqDBLogOnForm::reject()
{
    // When the question is answered with a retry nothing is called, and the dialog stays open.
    if (FormCloseQuery())
        TvqBaseInputForm::reject();
}

void TvqDBLogOnForm::btnChangePasswordClick()
{
    // The old password has to be right before a new one may be chosen. On success PasswordOK is
    // set, but the window stays open: the user still has to press Log On.
    if (!CheckPassword()) {
        ShowMessageOrTrace(QStringLiteral(
            "You must enter a valid password in the password field before proceeding to change the "
            "password"));
        return;
    }
    ChangeTypedPassword();
}

bool TvqDBLogOnForm::ChangeTypedPassword()
{
    // Made at the first use and kept for later ones, which is why the state of the last showing is
    // cleared below.
    if (!ChangePasswordForm)
        ChangePasswordForm = new TvqChangePasswordForm(this);
    // Each showing starts afresh, so a new password typed but never confirmed is not taken.
    ChangePasswordForm->PasswordChanged = false;
    // The casts give the three boxes one common type, which the braced list needs.
    for (QLineEdit *e : {static_cast<QLineEdit *>(ChangePasswordForm->lbCurrPassWord),
                         static_cast<QLineEdit *>(ChangePasswordForm->lbNewPassWord1),
                         static_cast<QLineEdit *>(ChangePasswordForm->lbNewPassWord2)})
        e->clear();
    ChangePasswordForm->btnOK->setText(QStringLiteral("OK"));
    ChangePasswordForm->btnOK->setEnabled(true);
    ChangePasswordForm->btnChangePword->setEnabled(false);
    // Handed over so the change window knows the password now in force, which CheckPassword has
    // just accepted.
    ChangePasswordForm->CurrentPassword = edtPassword->text();
    ChangePasswordForm->ShowModal();
    if (!ChangePasswordForm->PasswordChanged)
        return false;
    // Stored for the person chosen in the list. If that fails, the password box keeps the old
    // password, which is the one that still works.
    if (!SetPersonPassword(AuthorID(), ChangePasswordForm->NewPassword())) {
        ShowMessageOrTrace(
            QStringLiteral("Your new password could not be saved, so your old password is still in force."));
        return false;
    }
    // The box takes the new password, so a following Log On checks the one that is now stored.
    edtPassword->setText(ChangePasswordForm->NewPassword());
    FDefaultTyped = false;
    return true;
}

bool TvqDBLogOnForm::eventFilter(QObject *watched, QEvent *event)
{
    // Sees the keys of the password box before the box does. Returning true swallows a key;
    // whatever falls through to the base class reaches the box as usual.
    if (watched == edtPassword && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        btnChangePassword->setEnabled(true);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Enter is swallowed here, so the box does not handle it as well.
            btnOKClick();
            Beep();
            return true;
        }
        // Every character a password may be chosen with can be typed; control characters are
        // refused. Tab, Backspace, Escape and the other editing keys, and shortcuts, work as anywhere.
        const bool special = key->key() >= Qt::Key_Escape && key->key() != Qt::Key_unknown;
        // Ctrl+V, for example, can carry a control character as its text; without this test it
        // would be refused and pasting from the keyboard would not work.
        const bool shortcut = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        const QString text = key->text();
        if (!special && !shortcut && !text.isEmpty()) {
            // Tested by whole code points: a character outside the basic plane takes two QChars,
            // and its halves would make no sense to IsPasswordCharacter.
            for (const char32_t c : text.toUcs4())
                if (!IsPasswordCharacter(c)) {
                    Beep();
                    return true;
                }
        }
    }
    return TvqBaseInputForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// TvqFirstAdministratorForm

TvqFirstAdministratorForm::TvqFirstAdministratorForm(QWidget *aOwner) : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    CreateGUI();
}

void TvqFirstAdministratorForm::CreateGUI()
{
    TvqBaseInputForm::CreateGUI();
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("First administrator"));
    SetFormFont(QStringLiteral("Tahoma"), 10);
    SetClientSize(520, 250);
    lblExplain =
        new QLabel(QStringLiteral("Nobody can log on to this database yet. Enter the full name and the "
                                  "password (more than 5 characters, twice) of its first administrator."),
                   this);
    lblExplain->setWordWrap(true);
    Place(lblExplain, 12, 10, 496, 40);
    // Builds one caption and its box. The label stands 4 pixels lower than the box, and setBuddy
    // lets the caption's & shortcut move the focus into the box.
    const auto row = [this](const QString &caption, int top, bool masked) {
        auto *label = new QLabel(caption, this);
        Place(label, 12, top + 4, 150, 20);
        auto *edit = new QLineEdit(this);
        if (masked)
            edit->setEchoMode(QLineEdit::Password);
        Place(edit, 170, top, 240, 26);
        label->setBuddy(edit);
        return edit;
    };
    edtName = row(QStringLiteral("&Full name:"), 62, false);
    edtPassword = row(QStringLiteral("&Password:"), 100, true);
    edtPasswordAgain = row(QStringLiteral("&Re-enter password:"), 138, true);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setDefault(true);
    Place(btnOK, 420, 62, 88, 30);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setAutoDefault(false);
    Place(btnCancel, 420, 100, 88, 30);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TvqFirstAdministratorForm::Execute(TvqFirstAdministrator &aAdmin)
{
    // The name passed in is offered again, while both passwords start empty. aAdmin is written
    // after an OK and stays untouched on a cancel; the two passwords are handed back uncompared.
    edtName->setText(aAdmin.Name);
    edtPassword->clear();
    edtPasswordAgain->clear();
    if (ShowModal() != QDialog::Accepted)
        return false;
    aAdmin.Name = edtName->text();
    aAdmin.Password = edtPassword->text();
    aAdmin.PasswordAgain = edtPasswordAgain->text();
    return true;
}

// ---------------------------------------------------------------------------------------------
// TvqNewPasswordForm

TvqNewPasswordForm::TvqNewPasswordForm(QWidget *aOwner) : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    CreateGUI();
}

void TvqNewPasswordForm::CreateGUI()
{
    TvqBaseInputForm::CreateGUI();
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Default log-on password"));
    SetFormFont(QStringLiteral("Tahoma"), 10);
    SetClientSize(520, 200);
    lblExplain = new QLabel(this);
    lblExplain->setWordWrap(true);
    Place(lblExplain, 12, 10, 496, 40);
    // The same layout as a row of the administrator window, but masked in every case.
    const auto row = [this](const QString &caption, int top) {
        auto *label = new QLabel(caption, this);
        Place(label, 12, top + 4, 150, 20);
        auto *edit = new QLineEdit(this);
        edit->setEchoMode(QLineEdit::Password);
        Place(edit, 170, top, 240, 26);
        label->setBuddy(edit);
        return edit;
    };
    edtPassword = row(QStringLiteral("&Password:"), 62);
    edtPasswordAgain = row(QStringLiteral("&Re-enter password:"), 100);
    btnOK = new QPushButton(QStringLiteral("&OK"), this);
    btnOK->setDefault(true);
    Place(btnOK, 420, 62, 88, 30);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    btnCancel->setAutoDefault(false);
    Place(btnCancel, 420, 100, 88, 30);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool TvqNewPasswordForm::Execute(const QString &aExplain, QString &aPassword, QString &aAgain)
{
    // The boxes are emptied at each call, so a window used twice does not show the earlier text.
    // Both output strings keep their values on a cancel.
    lblExplain->setText(aExplain);
    edtPassword->clear();
    edtPasswordAgain->clear();
    edtPassword->setFocus();
    if (ShowModal() != QDialog::Accepted)
        return false;
    aPassword = edtPassword->text();
    aAgain = edtPasswordAgain->text();
    return true;
}

QString AskDefaultLogOnPassword()
{
    const QString explain =
        QStringLiteral("This installation has no default log-on password yet. Enter the password new users "
                       "log on with the first time (more than 5 characters, twice); it is kept protected.");
    TvqGlobalDialogs *dialogs = GlobalDialogs();
    // Each round starts with new, empty entries. The loop ends on a cancel, on a failure to keep
    // the password, or once an acceptable one is stored; a rejected pair is explained and asked
    // for again.
    for (;;) {
        QString password, again;
        // A responder answers the dialog service's inputs; a person gets the masked window.
        if (dialogs && dialogs->Responder()) {
            const auto first = dialogs->GetStringInputOrCancel(QString(), explain);
            // A cancel is distinct from an empty answer: the cancel ends the whole request, while
            // an empty text goes on to the check below.
            if (!first)
                return QString();
            const auto second = dialogs->GetStringInputOrCancel(
                QString(), QStringLiteral("Re-enter the default log-on password:"));
            if (!second)
                return QString();
            password = *first;
            again = *second;
        } else {
            TvqNewPasswordForm form;
            if (!form.Execute(explain, password, again))
                return QString();
        }
        if (const QString problem = NewPasswordsProblem(password, again); !problem.isEmpty()) {
            ShowMessageOrTrace(problem);
            continue;
        }
        // Stored before it is returned, so a caller that receives a password can count on it
        // having been kept.
        if (!SetDefaultLogOnPassword(password)) {
            ShowMessageOrTrace(QStringLiteral("The default log-on password could not be kept protected, so "
                                              "none was set."));
            return QString();
        }
        return password;
    }
}

// ---------------------------------------------------------------------------------------------

TvqLogOnResult ShowLogOnForm(TvqDBObject &aDB)
{
    // Lives on the stack: closing just hides the window, so its fields can still be read after
    // ShowModal.
    TvqDBLogOnForm form(nullptr, &aDB);
    form.ShowModal();
    TvqLogOnResult result;
    result.PasswordOK = form.PasswordOK;
    result.SecurityLevel = form.SecurityLevel;
    // The person's ID is filled in just for an accepted password; otherwise AuthorID keeps the
    // default of the result structure.
    if (result.PasswordOK)
        result.AuthorID = form.AuthorID();
    return result;
}

bool ShowFirstAdministratorForm(TvqFirstAdministrator &aAdmin)
{
    TvqFirstAdministratorForm form;
    return form.Execute(aAdmin);
}
