import { useId, useRef, type ReactNode } from "react";
import { useAppText } from "../i18n/AppLang";
import { Button } from "./Button";
import { useModalDialog } from "./useModalDialog";

export interface ConfirmDialogProps {
  open: boolean;
  title: ReactNode;
  body?: ReactNode;
  confirmLabel: ReactNode;
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmDialog({ open, ...props }: ConfirmDialogProps) {
  return open ? <ConfirmBox {...props} /> : null;
}

function ConfirmBox({ title, body, confirmLabel, onConfirm, onCancel }: Omit<ConfirmDialogProps, "open">) {
  const t = useAppText();
  const titleId = useId();
  const dialog = useRef<HTMLDialogElement>(null);
  const focusCancel = () => dialog.current?.querySelector<HTMLButtonElement>('[data-action="cancel"]')?.focus();
  useModalDialog(dialog, { onCancel, focus: focusCancel, onlyIfConnected: true });

  return (
    <dialog ref={dialog} className="k-dialog" role="alertdialog" aria-labelledby={titleId}>
      <h2 id={titleId}>{title}</h2>
      {body && <p className="k-lead">{body}</p>}
      <div className="k-dialog-actions">
        <Button variant="ghost" data-action="cancel" onClick={onCancel}>
          {t("Annuler", "Cancel")}
        </Button>
        <Button variant="danger" data-action="confirm" onClick={onConfirm}>
          {confirmLabel}
        </Button>
      </div>
    </dialog>
  );
}
