// Addresses of the maker's web site. The page never reaches this host itself: every one of these
// is opened through openExternal, in the system browser.
export const SITE_NAME = "vorlo.app";
export const SITE_URL = `https://${SITE_NAME}`;

/** Account-creation page. */
export const SIGNUP_URL = `${SITE_URL}/signin/?signup=1`;

/** Pricing section of the home page. */
export const PRICING_URL = `${SITE_URL}/#pricing`;

/** The account page. */
export const ACCOUNT_URL = `${SITE_URL}/app/`;

/** Claude Code command that adds the account's MCP server, at `mcpUrl`, under the name "vorlo". */
export function claudeCodeAdd(mcpUrl: string): string {
  return `claude mcp add --transport http --scope user vorlo ${mcpUrl}`;
}

/**
 * The assistants' own settings pages, keyed by setup-guide id (Claude Code has none). These are
 * plain new-window links on the instructions card, not shell openings.
 */
export const AI_SETTINGS_URLS: Partial<Record<string, string>> = {
  claude: "https://claude.ai/settings/general",
  chatgpt: "https://chatgpt.com/#settings/Personalization",
  perplexity: "https://www.perplexity.ai/settings/account",
};
