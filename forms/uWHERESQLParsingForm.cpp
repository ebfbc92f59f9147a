/*
 * Asks in a modal window for the values of a statement's bracket placeholders and gives back the
 * filled statement. Global() shares one window, so ExecuteSearch first clears the inputs of the
 * last statement, builds those of the new one, and shows the window if Build reports something to
 * ask. ParsedResult then reads the inputs and fills SQLWhereString; the inputs stay until the next
 * search, so it can run again afterwards. SearchCompleted carries the outcome from the button back
 * to ExecuteSearch.
 */
#include "forms/uWHERESQLParsingForm.h"

#include "data/uDBLogOn.h"
#include "foundation/uFrameworkDialogs.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TvqWHERESQLParsingForm::TvqWHERESQLParsingForm(QWidget *aOwner) : TvqBaseInputForm(aOwner, TDeferGUI{})
{
    // Called from this constructor because a virtual call made inside the base constructor would
    // not reach this override.
    CreateGUI();
}

TvqWHERESQLParsingForm::~TvqWHERESQLParsingForm() = default;

TvqWHERESQLParsingForm *TvqWHERESQLParsingForm::Global()
{
    // Turns null when the form is deleted, so a later call creates a new one; without an
    // application object the result is null.
    static QPointer<TvqWHERESQLParsingForm> instance;
    if (!instance && qApp) {
        instance = new TvqWHERESQLParsingForm(nullptr);
        // Kept until the program ends.
        QPointer<TvqWHERESQLParsingForm> guard = instance;
        // Deletes the form while the application object still exists, since a widget must not
        // outlive it. If the form is already gone, guard is null and the delete does nothing.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [guard] { delete guard.data(); });
    }
    return instance;
}

void TvqWHERESQLParsingForm::CreateGUI()
{
    TvqBaseInputForm::CreateGUI();
    setObjectName(QStringLiteral("WHERESQLParsingForm"));
    setWindowTitle(QStringLiteral("Database Search Form"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    imgBrevanLogo->hide();
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    FFields = new QFormLayout;
    FFields->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FFields->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    outer->addLayout(FFields);
    FControls = new TvqBracketControls(this, FFields, TvqBracketControls::stForm);
    outer->addStretch(1);
    SearchButton = new QPushButton(QStringLiteral("Run Search"), this);
    SearchButton->setObjectName(QStringLiteral("SearchButton"));
    SearchButton->setMinimumHeight(36);
    SearchButton->setDefault(true);
    QFont bold = SearchButton->font();
    bold.setBold(true);
    SearchButton->setFont(bold);
    outer->addWidget(SearchButton);
    connect(SearchButton, &QPushButton::clicked, this, &TvqWHERESQLParsingForm::RunSearchClick);
    SetClientSize(420, ControlsHeight);
}

QWidget *TvqWHERESQLParsingForm::InputByKey(const QString &aKey) const
{
    return FControls->InputByKey(aKey);
}

TvqBracketFill TvqWHERESQLParsingForm::ParsedResult()
{
    LatestParamsNames.clear();
    LatestParamsValues.clear();
    TvqBracketFill fill = FillBracketPlaceholders(
        SQLWhereString, FormReplaceOrder,
        [this](const TvqBracketInput &aIn) { return FControls->ValueOf(aIn); }, AuthorID());
    LatestParamsNames = fill.Names;
    LatestParamsValues = fill.Values;
    return fill;
}

void TvqWHERESQLParsingForm::RunSearchClick()
{
    // A trial fill, used for its error alone; ExecuteSearch fills again once the window has
    // closed.
    const TvqBracketFill fill = ParsedResult();
    if (!fill.Error.isEmpty()) {
        // Refused: the window stays for the user to correct the value.
        if (GlobalDialogs())
            GlobalDialogs()->ShowMessage(fill.Error);
        return;
    }
    SearchCompleted = true;
    accept();
}

TvqSearchFormResult TvqWHERESQLParsingForm::ExecuteSearch(const QString &aSQLWhereStr,
                                                          const QString &aSearchTitle)
{
    // Starts as true so that a statement with nothing to ask goes straight to the fill. It is
    // reset just before the window opens, and closing that without "Run Search" leaves it false.
    SearchCompleted = true;
    // A search without a title leaves no dangling colon in the window's title.
    setWindowTitle(aSearchTitle.trimmed().isEmpty()
                       ? QStringLiteral("Database Search Form")
                       : QStringLiteral("Database Search Form: ") + aSearchTitle);
    FControls->Clear();
    ControlsHeight = 140;
    SetClientSize(420, ControlsHeight);
    SQLWhereString = aSQLWhereStr + QStringLiteral("   ");
    const bool ask = FControls->Build(SQLWhereString, FormBuildOrder);
    MinDatePicker = FControls->MinDatePicker;
    MaxDatePicker = FControls->MaxDatePicker;
    ControlsHeight += FControls->Height;
    SetClientSize(420, ControlsHeight);
    if (ask) {
        SearchCompleted = false;
        // move() takes the top left corner, so half the form is subtracted: inputs 90 high make
        // the form 420 by 230, and on a free area of 1920 by 1040 it goes to 959 - 209 = 750, 519
        // - 114 = 405.
        if (QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - rect().center());
        ShowModal();
    }
    TvqSearchFormResult result;
    if (!SearchCompleted) {
        result.Cancelled = true;
        return result;
    }
    const TvqBracketFill fill = ParsedResult();
    if (!fill.Error.isEmpty()) {
        // Only when no window was shown to correct it (a runner that closed it anyway).
        result.Cancelled = true;
        return result;
    }
    result.SQLStr = fill.SQLStr;
    result.Params = fill.Params;
    result.LatestParamsNames = fill.Names;
    result.LatestParamsValues = fill.Values;
    return result;
}

QString TvqWHERESQLParsingForm::Execute(const QString &aSQLWhereStr, const QString &aSearchTitle)
{
    const TvqSearchFormResult r = ExecuteSearch(aSQLWhereStr, aSearchTitle);
    if (r.Cancelled)
        return QString();
    // Fills once more from the same inputs, because this caller wants the values written into the
    // text and not passed as parameters.
    return ParsedResult().SQLStrWithLiterals;
}

TvqSearchFormResult ShowSearchForm(const QString &aSQLStr, const QString &aTitle)
{
    return TvqWHERESQLParsingForm::Global()->ExecuteSearch(aSQLStr, aTitle);
}
