import { createRoot } from "react-dom/client";
import { AppRoot } from "./frame/AppRoot";
import { AppLangProvider } from "./i18n/AppLang";
import { ErrorBoundary } from "./pages/ErrorBoundary";
import { NotFound } from "./pages/NotFound";
import { RootError } from "./pages/RootError";
import { RouteError } from "./pages/RouteError";

/** The dashboard has one route, the root; every other path is the not-found page. */
export function isRootPath(path: string): boolean {
  return path === "/" || path === "" || path === "/index.html";
}

createRoot(document.getElementById("root")!).render(
  <ErrorBoundary fallback={(retry) => <RootError retry={retry} />}>
    <AppLangProvider>
      <ErrorBoundary fallback={(retry) => <RouteError retry={retry} />}>
        {isRootPath(window.location.pathname) ? <AppRoot /> : <NotFound />}
      </ErrorBoundary>
    </AppLangProvider>
  </ErrorBoundary>,
);
