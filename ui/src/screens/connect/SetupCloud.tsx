import { claudeCodeAdd } from "../../api/settings";
import { useAppText } from "../../i18n/AppLang";
import { Button, Card, CopyField, PageHeader, Section } from "../../kit";
import { CardHead, ClientState, ManualConfig } from "./ClientParts";
import { useClients, type Client } from "./clients";
import { CopyMcpUrl } from "./CopyMcpUrl";
import { ListState } from "./ListState";

export const CLAUDE_CODE_REMOVE = "claude mcp remove --scope user vorlo";

interface FileClientCardProps {
  id: string;
  name: string;
  loaded: boolean;
  client?: Client;
  writing: boolean;
  signin: string;
  onConnect: () => void;
}

/** Cursor or VS Code: the engine points its configuration file at the account. */
function FileClientCard({ id, name, loaded, client, writing, signin, onConnect }: FileClientCardProps) {
  const t = useAppText();
  const rewrite = client?.target === "cloud";
  return (
    <Card className="cn-card" data-client={id}>
      <CardHead title={name} sub={client?.config_path} badge={loaded && <ClientState client={client} />} />
      <div className="cn-actions">
        <Button variant={rewrite ? "secondary" : "primary"} disabled={!client} aria-disabled={writing || undefined} onClick={onConnect}>
          {writing
            ? t("Écriture…", "Writing…")
            : rewrite
              ? t("Réécrire la configuration", "Rewrite the configuration")
              : t("Brancher sur le compte", "Connect to the account")}
        </Button>
      </div>
      <p className="cn-note">
        {t(
          `Relancez ${name}. À la première utilisation, il ouvre la connexion Vorlo : `,
          `Restart ${name}. On first use, it opens the Vorlo sign-in: `,
        )}
        {signin}
      </p>
      {client && <ManualConfig snippet={client.snippet ?? ""} />}
    </Card>
  );
}

/** The assistants pointed at the cloud account's MCP server. */
export function SetupCloud() {
  const t = useAppText();
  const { clients, error, writing, mcpUrl, load, connect } = useClients(true);
  const loaded = clients !== null;
  const find = (id: string) => clients?.find((client) => client.id === id);
  const claudeCode = find("claude-code");
  const signin = t(
    "connectez-vous avec votre identifiant Vorlo (pas votre e-mail).",
    "sign in with your Vorlo username (not your e-mail).",
  );

  return (
    <>
      <PageHeader
        title={t("Connecter une IA", "Connect an AI")}
        lead={t(
          "Vos IA se branchent sur votre compte Vorlo Cloud, à cette adresse. À la connexion, elles vous demandent votre identifiant Vorlo (pas votre e-mail).",
          "Your AIs plug into your Vorlo Cloud account, at this address. When connecting, they ask for your Vorlo username (not your e-mail).",
        )}
      />
      {mcpUrl && (
        <div className="cl-address">
          <CopyField value={mcpUrl} label={t("Serveur MCP du compte", "Account MCP server")} />
        </div>
      )}
      <div className="cn-list">
        <ListState clients={clients} error={error} onRetry={() => void load()} />

        <Card className="cn-card" data-client="claude-desktop">
          <CardHead title="Claude Desktop" sub={t("Connecteur personnalisé, ajouté dans Claude", "Custom connector, added in Claude")} />
          <ol className="cl-list cl-steps">
            <li>
              {t(
                "Dans Claude, ouvrez Réglages → Connecteurs, puis «\u00a0Ajouter un connecteur personnalisé\u00a0».",
                "In Claude, open Settings → Connectors, then “Add custom connector”.",
              )}
            </li>
            <li>
              {t(
                `Nom : Vorlo. URL : ${mcpUrl || "…"} (bouton «\u00a0Copier l'adresse\u00a0»).`,
                `Name: Vorlo. URL: ${mcpUrl || "…"} (“Copy the address” button).`,
              )}
            </li>
            <li>
              {t("Cliquez sur Ajouter puis sur Connecter, et ", "Click Add, then Connect, and ")}
              {signin}
            </li>
          </ol>
          {mcpUrl && (
            <div className="cn-actions">
              <CopyMcpUrl url={mcpUrl} />
            </div>
          )}
          <p className="cn-note">
            {t(
              "Vous ne trouvez pas «\u00a0Connecteurs\u00a0» ? Ouvrez «\u00a0Personnaliser\u00a0» ou tapez «\u00a0connecteurs\u00a0» dans la recherche de Claude. L'offre gratuite de Claude accepte un connecteur personnalisé.",
              "Can't find “Connectors”? Open “Customize” or type “connectors” in Claude's search. Claude's free plan allows one custom connector.",
            )}
          </p>
        </Card>

        <Card className="cn-card" data-client="claude-code">
          <CardHead
            title="Claude Code"
            sub={t("Une commande dans le terminal", "One command in the terminal")}
            badge={loaded && <ClientState client={claudeCode} />}
          />
          {claudeCode?.target === "local" && (
            <CopyField
              value={CLAUDE_CODE_REMOVE}
              label={t("D'abord, retirer le branchement sur cet ordinateur", "First, remove the link to this computer")}
            />
          )}
          {mcpUrl && <CopyField value={claudeCodeAdd(mcpUrl)} label={t("Dans un terminal", "In a terminal")} />}
          <ol className="cl-list cl-steps">
            <li>{t("Dans Claude Code, tapez /mcp, choisissez vorlo puis Authenticate.", "In Claude Code, type /mcp, pick vorlo, then Authenticate.")}</li>
            <li>
              {t("Une page Vorlo s'ouvre dans le navigateur : ", "A Vorlo page opens in your browser: ")}
              {signin}
            </li>
            <li>{t("Vérifiez : /mcp affiche «\u00a0vorlo ✔ connected\u00a0».", "Check: /mcp shows “vorlo ✔ connected”.")}</li>
          </ol>
        </Card>

        {(
          [
            ["cursor", "Cursor"],
            ["vscode", "VS Code"],
          ] as const
        ).map(([id, name]) => (
          <FileClientCard
            key={id}
            id={id}
            name={name}
            loaded={loaded}
            client={find(id)}
            writing={writing === id}
            signin={signin}
            onConnect={() => void connect(id)}
          />
        ))}
      </div>
      <Section
        title={t("Une seule mémoire", "One memory")}
        lead={t(
          "Une IA branchée sur le compte voit la même mémoire que ces écrans, le site et vos autres appareils. Pour revenir à la mémoire de cet ordinateur, changez de mode dans Réglages puis reconnectez l'IA ici.",
          "An AI connected to the account sees the same memory as these screens, the website and your other devices. To go back to this computer's memory, switch mode in Settings, then reconnect the AI here.",
        )}
      />
    </>
  );
}
