import { act, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AppLangProvider, useAppLang, useAppText } from "./AppLang";
import { LANG_STORAGE_KEY, browserLang } from "./lang";

describe("browser language", () => {
  it.each([
    ["fr-CA", "fr"],
    ["FR", "fr"],
    ["fr", "fr"],
    ["de-DE", "en"],
    ["", "en"],
    [undefined, "en"],
  ])("%j gives %s", (language, lang) => {
    expect(browserLang(language)).toBe(lang);
  });
});

let api: ReturnType<typeof useAppLang>;
function Probe() {
  api = useAppLang();
  const t = useAppText();
  return <p>{t("Bonjour", "Hello")}</p>;
}

function mount(browser: string) {
  vi.spyOn(navigator, "language", "get").mockReturnValue(browser);
  return render(
    <AppLangProvider>
      <Probe />
    </AppLangProvider>,
  );
}

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe("AppLangProvider", () => {
  it.each([
    ["nothing stored, French browser", null, "fr-FR", "auto", "fr"],
    ["stored en over a French browser", "en", "fr-FR", "en", "en"],
    ["stored fr", "fr", "de-DE", "fr", "fr"],
    ["an unknown stored value counts as auto", "de", "fr-CA", "auto", "fr"],
  ])("%s", (_, stored, browser, setting, lang) => {
    if (stored !== null) localStorage.setItem(LANG_STORAGE_KEY, stored);
    mount(browser);
    expect(api.setting).toBe(setting);
    expect(api.lang).toBe(lang);
    expect(document.documentElement.lang).toBe(lang);
    expect(screen.getByText(lang === "fr" ? "Bonjour" : "Hello")).toBeInTheDocument();
  });

  it("stores a choice and removes the key for auto", () => {
    mount("de-DE");
    act(() => api.setSetting("fr"));
    expect(localStorage.getItem(LANG_STORAGE_KEY)).toBe("fr");
    expect(screen.getByText("Bonjour")).toBeInTheDocument();
    act(() => api.setSetting("auto"));
    expect(localStorage.getItem(LANG_STORAGE_KEY)).toBeNull();
    expect(api.lang).toBe("en");
  });

  it("reads an engine language other than fr or en as English", () => {
    mount("fr-FR");
    act(() => api.setSetting("es"));
    expect(api.lang).toBe("es");
    expect(screen.getByText("Hello")).toBeInTheDocument();
  });

  it("falls back to auto when storage throws", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("denied");
    });
    mount("fr");
    expect(api.setting).toBe("auto");
    act(() => api.setSetting("en"));
    expect(api.lang).toBe("en");
  });
});
