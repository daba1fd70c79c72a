import { useEffect, useState, type ReactNode } from "react";
import { copyText } from "../api/bridge";
import { useAppText } from "../i18n/AppLang";
import { Button } from "./Button";

export const COPIED_MS = 1500;

export interface CopyFieldProps {
  value: string;
  label?: ReactNode;
}

/** Copies a text; `copied` stays true for COPIED_MS after each copy that worked. */
export function useCopied(value: string) {
  const [copied, setCopied] = useState(0);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(0), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const copy = async () => {
    if (await copyText(value)) setCopied((n) => n + 1);
  };
  return { copied: copied > 0, copy };
}

export function CopyField({ value, label }: CopyFieldProps) {
  const t = useAppText();
  const { copied, copy } = useCopied(value);

  return (
    <div className="k-copy">
      {label && <span className="k-copy-label">{label}</span>}
      <code>{value}</code>
      <Button size="sm" onClick={copy}>
        {copied ? t("Copié", "Copied") : t("Copier", "Copy")}
      </Button>
    </div>
  );
}
