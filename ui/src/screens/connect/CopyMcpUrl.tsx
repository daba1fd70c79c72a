import { useEffect, useState } from "react";
import { copyText } from "../../api/bridge";
import { CLOUD_MCP_URL } from "../../api/settings";
import { useAppText } from "../../i18n/AppLang";
import { Button } from "../../kit";
import { COPIED_MS } from "../../kit/CopyField";

/** Copies the account's MCP address; reads "copied" for a moment after a copy. */
export function CopyMcpUrl() {
  const t = useAppText();
  const [copied, setCopied] = useState(0);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(0), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  return (
    <Button
      variant="primary"
      onClick={async () => {
        if (await copyText(CLOUD_MCP_URL)) setCopied((n) => n + 1);
      }}
    >
      {copied ? t("Adresse copiée", "Address copied") : t("Copier l'adresse", "Copy the address")}
    </Button>
  );
}
