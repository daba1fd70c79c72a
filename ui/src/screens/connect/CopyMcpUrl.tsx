import { useAppText } from "../../i18n/AppLang";
import { Button } from "../../kit";
import { useCopied } from "../../kit/CopyField";

/** Copies the account's MCP address; reads "copied" for a moment after a copy. */
export function CopyMcpUrl({ url }: { url: string }) {
  const t = useAppText();
  const { copied, copy } = useCopied(url);
  return (
    <Button variant="primary" onClick={copy}>
      {copied ? t("Adresse copiée", "Address copied") : t("Copier l'adresse", "Copy the address")}
    </Button>
  );
}
