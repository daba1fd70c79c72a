import type { ReactNode } from "react";
import { useAppText } from "../i18n/AppLang";
import { Button } from "./Button";

export interface ErrorLineProps {
  message: ReactNode;
  onRetry?: () => void;
}

export function ErrorLine({ message, onRetry }: ErrorLineProps) {
  const t = useAppText();
  return (
    <div className="k-error" role="alert">
      <span>{message}</span>
      {onRetry && (
        <Button variant="ghost" size="sm" onClick={onRetry}>
          {t("Réessayer", "Retry")}
        </Button>
      )}
    </div>
  );
}
