// Connect an AI against a real engine whose home folder holds a VS Code and a Cursor
// configuration: both are listed as present, and connecting VS Code writes the "vorlo" entry
// while keeping the rest of the file.
import assert from "node:assert/strict";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { startDashboard } from "./support/dashboard.mjs";

const fakeHome = mkdtempSync(join(tmpdir(), "vorlo-e2e-fakehome-"));
const vscodeFile = join(fakeHome, ".config/Code/User/mcp.json");
const cursorFile = join(fakeHome, ".cursor/mcp.json");
const VSCODE_CONFIG = {
  servers: { other: { type: "stdio", command: "other-server", args: ["--flag"] } },
  inputs: [{ id: "key", type: "promptString" }],
};
mkdirSync(join(fakeHome, ".config/Code/User"), { recursive: true });
mkdirSync(join(fakeHome, ".cursor"), { recursive: true });
writeFileSync(vscodeFile, JSON.stringify(VSCODE_CONFIG, null, 2));
writeFileSync(cursorFile, JSON.stringify({ mcpServers: {} }));

// The engine takes the home folder from its environment when it starts; the browser keeps ours.
const realHome = process.env.HOME;
process.env.HOME = fakeHome;
const dashboard = await startDashboard();
process.env.HOME = realHome;
if (dashboard.skip) console.log(`# connect e2e skipped: ${dashboard.skip}`);

describe("connect an AI", { skip: dashboard.skip ?? false }, () => {
  let page;
  const card = (label) => page.locator(".cn-card").filter({ has: page.getByRole("heading", { name: label, exact: true }) });

  before(async () => {
    ({ page } = await dashboard.open({ locale: "fr-FR" }));
    await page.goto(dashboard.server.origin + "/");
  });
  after(async () => {
    await dashboard.close();
    rmSync(fakeHome, { recursive: true, force: true });
  });

  it("chooses this computer on the welcome screen", async () => {
    const choice = page.getByRole("button", { name: /Utiliser Vorlo sur cet ordinateur/ });
    const saved = page.waitForResponse((r) => r.url().endsWith("/api/app/mode") && r.request().method() === "POST");
    await choice.click();
    assert.equal((await saved).status(), 200);
    await page.getByRole("navigation", { name: "Navigation principale" }).waitFor();
    assert.equal((await dashboard.request("GET", "/api/app/mode")).value.mode, "local");
  });

  it("lists VS Code and Cursor as present", async () => {
    const nav = page.getByRole("navigation", { name: "Navigation principale" });
    await nav.getByRole("button", { name: "Connecter une IA", exact: true }).click();
    for (const [label, file] of [
      ["VS Code", vscodeFile],
      ["Cursor", cursorFile],
    ]) {
      await card(label).getByText("À connecter").waitFor();
      assert.equal(await card(label).locator(".cn-sub").textContent(), file);
      assert.equal(await card(label).getByText("Configurer à la main").count(), 0);
    }
  });

  it("connects VS Code: the entry is written, the card turns connected, other keys stay", async () => {
    const connected = page.waitForResponse((r) => r.url().endsWith("/api/clients/vscode/connect"));
    await card("VS Code").getByRole("button", { name: "Connecter", exact: true }).click();
    assert.equal((await connected).status(), 200);
    await card("VS Code").getByText("Connecté", { exact: true }).waitFor();
    await card("VS Code").getByRole("button", { name: "Réécrire la configuration" }).waitFor();
    await card("Cursor").getByText("À connecter").waitFor();

    const written = JSON.parse(readFileSync(vscodeFile, "utf8"));
    assert.deepEqual(written.servers.other, VSCODE_CONFIG.servers.other);
    assert.deepEqual(written.inputs, VSCODE_CONFIG.inputs);
    assert.match(written.servers.vorlo.command, /vorlo-core$/);
    assert.deepEqual(written.servers.vorlo.args, ["mcp"]);
    assert.equal(written.servers.vorlo.env.VORLO_HOME, dashboard.engine.home);
    assert.deepEqual(JSON.parse(readFileSync(cursorFile, "utf8")), { mcpServers: {} });
  });
});
