// Language rules of the dashboard, without React.

export type Lang = "fr" | "en";
/** "auto", "fr" or "en"; the engine's stored language may bring another value, read as English. */
export type LangSetting = string;

export const LANG_STORAGE_KEY = "vorlo-ui-lang";

export interface Label {
  fr: string;
  en: string;
}

/** "fr" when the browser language begins with "fr" (any case), otherwise "en". */
export function browserLang(language: string | undefined | null): Lang {
  return (language ?? "").slice(0, 2).toLowerCase() === "fr" ? "fr" : "en";
}

export function readStoredSetting(storage: () => Storage): LangSetting {
  try {
    const stored = storage().getItem(LANG_STORAGE_KEY);
    return stored === "fr" || stored === "en" ? stored : "auto";
  } catch {
    return "auto";
  }
}

/** "auto" removes the key, anything else is written; storage failures are ignored. */
export function storeSetting(storage: () => Storage, setting: LangSetting): void {
  try {
    if (setting === "auto") storage().removeItem(LANG_STORAGE_KEY);
    else storage().setItem(LANG_STORAGE_KEY, setting);
  } catch {
    // not kept
  }
}

export function currentLang(setting: LangSetting, browser: Lang): string {
  return setting === "auto" ? browser : setting;
}

export function pickLang(label: Label, lang: string): string {
  return lang === "fr" ? label.fr : label.en;
}
