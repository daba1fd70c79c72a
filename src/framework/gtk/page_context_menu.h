#pragma once
// What a right click offers in a page: nothing, except cut, copy and paste in a text field,
// labelled in the page's language (its document element's lang: English for "en…", French
// otherwise). WebKit's own menu (back, forward, stop, reload…) is never shown.
#include <webkit2/webkit2.h>

#include <string>

namespace vorlo::fw::gtk {

// Installs the menu rule on a web view whose content manager is `content`; the language a page
// has at the moment of the click is kept in `page_lang`, which must outlive the view.
// User-interface thread.
void install_page_context_menu(WebKitWebView* view, WebKitUserContentManager* content,
                               std::string* page_lang);

}  // namespace vorlo::fw::gtk
