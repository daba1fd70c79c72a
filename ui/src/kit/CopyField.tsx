import { useEffect, useState, type ReactNode } from "react";
import { copyText } from "../api/bridge";
import { useAppText } from "../i18n/AppLang";
import { Button } from "./Button";

export const COPIED_MS = 1500;

export interface CopyFieldProps {
  value: string;
  label?: ReactNode;
}

export function CopyField({ value, label }: CopyFieldProps) {
  const t = useAppText();
  const [copied, setCopied] = useState(0);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(0), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  return (
    <div className="k-copy">
      {label && <span className="k-copy-label">{label}</span>}
      <code>{value}</code>
      <Button
        size="sm"
        onClick={async () => {
          if (await copyText(value)) setCopied((n) => n + 1);
        }}
      >
        {copied ? t("Copié", "Copied") : t("Copier", "Copy")}
      </Button>
    </div>
  );
}
