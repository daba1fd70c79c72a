import { CLOUD_MCP_URL } from "../../api/settings";
import { useAppText } from "../../i18n/AppLang";
import { Button } from "../../kit";
import { useCopied } from "../../kit/CopyField";

/** Copies the account's MCP address; reads "copied" for a moment after a copy. */
export function CopyMcpUrl() {
  const t = useAppText();
  const { copied, copy } = useCopied(CLOUD_MCP_URL);
  return (
    <Button variant="primary" onClick={copy}>
      {copied ? t("Adresse copiée", "Address copied") : t("Copier l'adresse", "Copy the address")}
    </Button>
  );
}
