#include "comms/uCommsHooks.h"

#include "comms/uHTMLConverter.h"
#include "controls/uControlsHooks.h"
#include "views/uViewsHooks.h"

void StartComms()
{
    TvqHTMLPages &pages = ViewsSeam().HTMLPages;
    pages.DatasetToHTMLWithLinks = [](const QString &aSQLStr, const QString &aTitle) {
        return TvqHTMLConverter::DatasetToHTMLWithLinks(aSQLStr, aTitle);
    };
    pages.DatasetToHTMLWithLinksLinePerField = TvqHTMLConverter::DatasetToHTMLWithLinksLinePerField;
    pages.ReturnImageData = TvqHTMLConverter::ReturnImageData;
    pages.ReturnIconData = TvqHTMLConverter::ReturnIconData;
    TvqHtmlConverterHooks &converter = ControlsSeam().HtmlConverter;
    converter.BOListToHTML = TvqHTMLConverter::BOListDatasetToHTMLWithLinks;
    converter.DatasetToHTML = [](const QString &aSQLStr, const QString &aTitle) {
        return TvqHTMLConverter::DatasetToHTMLWithLinks(aSQLStr, aTitle);
    };
}
