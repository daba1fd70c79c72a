import { useEffect, useId, useRef, type ReactNode } from "react";
import { useAppText } from "../i18n/AppLang";
import { Button } from "./Button";
import { trapFocus } from "./trapFocus";
import { useRestoredFocus } from "./useRestoredFocus";

export interface ConfirmDialogProps {
  open: boolean;
  title: ReactNode;
  body?: ReactNode;
  confirmLabel: ReactNode;
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({ open, title, body, confirmLabel, onConfirm, onCancel }: ConfirmDialogProps) {
  const t = useAppText();
  const titleId = useId();
  const box = useRef<HTMLDivElement>(null);
  const cancelButton = useRef<HTMLButtonElement>(null);
  const cancel = useRef(onCancel);
  cancel.current = onCancel;

  useRestoredFocus(open, () => cancelButton.current?.focus(), true);

  useEffect(() => {
    if (!open) return;
    // Capture phase: this runs before the page's own handlers and the drawer's.
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.stopPropagation();
        cancel.current();
        return;
      }
      trapFocus(event, box.current);
    };
    document.addEventListener("keydown", onKey, true);
    return () => document.removeEventListener("keydown", onKey, true);
  }, [open]);

  if (!open) return null;
  return (
    <div className="k-dialog" role="alertdialog" aria-modal="true" aria-labelledby={titleId}>
      <div ref={box} className="k-dialog-box">
        <h2 id={titleId}>{title}</h2>
        {body && <p className="k-lead">{body}</p>}
        <div className="k-dialog-actions">
          <Button ref={cancelButton} variant="ghost" data-action="cancel" onClick={onCancel}>
            {t("Annuler", "Cancel")}
          </Button>
          <Button variant="danger" data-action="confirm" onClick={onConfirm}>
            {confirmLabel}
          </Button>
        </div>
      </div>
    </div>
  );
}
