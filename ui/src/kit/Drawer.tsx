import { useEffect, useId, useRef, type ReactNode } from "react";
import { useAppText } from "../i18n/AppLang";
import { Button } from "./Button";
import { trapFocus } from "./trapFocus";
import { useRestoredFocus } from "./useRestoredFocus";

export interface DrawerProps {
  open: boolean;
  onClose: () => void;
  title: ReactNode;
  children?: ReactNode;
}

export function Drawer({ open, onClose, title, children }: DrawerProps) {
  const t = useAppText();
  const titleId = useId();
  const panel = useRef<HTMLDivElement>(null);
  const close = useRef(onClose);
  close.current = onClose;

  useRestoredFocus(open, () => panel.current?.focus(), false);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (document.querySelector('[role="alertdialog"]')) return;
      if (event.key === "Escape") {
        event.stopPropagation();
        close.current();
        return;
      }
      trapFocus(event, panel.current);
    };
    document.addEventListener("keydown", onKey);
    return () => document.removeEventListener("keydown", onKey);
  }, [open]);

  if (!open) return null;
  return (
    <>
      <div className="k-drawer-bg" onClick={onClose} />
      <div ref={panel} className="k-drawer" role="dialog" aria-modal="true" aria-labelledby={titleId} tabIndex={-1}>
        <div className="k-drawer-head">
          <h2 id={titleId}>{title}</h2>
          <Button variant="ghost" size="sm" aria-label={t("Fermer", "Close")} onClick={onClose}>
            {t("Fermer", "Close")}
          </Button>
        </div>
        {children}
      </div>
    </>
  );
}
