import { createContext, useCallback, useContext, useEffect, useMemo, useState, type ReactNode } from "react";
import { browserLang, currentLang, readStoredSetting, storeSetting, type Lang, type LangSetting } from "./lang";

export { pickLang, type Label } from "./lang";

interface AppLangValue {
  lang: string;
  setting: LangSetting;
  setSetting: (setting: LangSetting) => void;
}

const AppLangContext = createContext<AppLangValue>({ lang: "en", setting: "auto", setSetting: () => {} });

const storage = () => window.localStorage;

/** Picks French or English for every text below it. The first drawing is English. */
export function AppLangProvider({ children }: { children: ReactNode }) {
  const [setting, setSettingState] = useState<LangSetting>("auto");
  const [browser, setBrowser] = useState<Lang>("en");

  useEffect(() => {
    setSettingState(readStoredSetting(storage));
    setBrowser(browserLang(typeof navigator !== "undefined" ? navigator.language : ""));
  }, []);

  const lang = currentLang(setting, browser);
  useEffect(() => {
    document.documentElement.lang = lang;
  }, [lang]);

  const setSetting = useCallback((next: LangSetting) => {
    setSettingState(next);
    storeSetting(storage, next);
  }, []);

  const value = useMemo(() => ({ lang, setting, setSetting }), [lang, setting, setSetting]);
  return <AppLangContext.Provider value={value}>{children}</AppLangContext.Provider>;
}

export function useAppLang(): AppLangValue {
  return useContext(AppLangContext);
}

export type TextFn = (fr: string, en: string) => string;

/** The text function: the French text when the language is "fr", else the English one. */
export function useAppText(): TextFn {
  const { lang } = useAppLang();
  return useCallback((fr: string, en: string) => (lang === "fr" ? fr : en), [lang]);
}
