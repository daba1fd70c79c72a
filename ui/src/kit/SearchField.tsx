import { useEffect, useRef } from "react";
import { useAppText } from "../i18n/AppLang";

export interface SearchFieldProps {
  value: string;
  onChange: (value: string) => void;
  placeholder?: string;
  slashFocus?: boolean;
}

function typingTarget(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.matches("input, textarea, select") || target.isContentEditable;
}

export function SearchField({ value, onChange, placeholder, slashFocus }: SearchFieldProps) {
  const t = useAppText();
  const input = useRef<HTMLInputElement>(null);

  useEffect(() => {
    if (!slashFocus) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "/" || typingTarget(event.target)) return;
      event.preventDefault();
      input.current?.focus();
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [slashFocus]);

  return (
    <label className="k-search">
      <svg className="k-search-icon" width="14" height="14" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth="2" strokeLinecap="round" aria-hidden="true">
        <circle cx="11" cy="11" r="7" />
        <path d="m20 20-3.5-3.5" />
      </svg>
      <input
        ref={input}
        type="search"
        className="k-input"
        value={value}
        placeholder={placeholder}
        aria-label={placeholder}
        onChange={(event) => onChange(event.target.value)}
      />
      {value !== "" ? (
        <button
          type="button"
          className="k-search-clear"
          aria-label={t("Effacer la recherche", "Clear search")}
          onClick={() => {
            onChange("");
            input.current?.focus();
          }}
        >
          ×
        </button>
      ) : (
        slashFocus && <kbd className="k-search-key">/</kbd>
      )}
    </label>
  );
}
