import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { LoginScreenProps } from "../../frame/viewProps";
import { LoginScreen } from "./LoginScreen";

// Replies of the mocked engine, taken in order; each is [status, body].
let replies: [number, unknown][];
let sent: { path: string; body: unknown }[];
const fetchMock = vi.fn(async (url: string, init: RequestInit) => {
  sent.push({ path: new URL(url).pathname, body: init.body ? JSON.parse(String(init.body)) : null });
  const next = replies.shift();
  if (!next) throw new TypeError("Failed to fetch");
  return new Response(JSON.stringify(next[1]), { status: next[0] });
});

beforeEach(() => {
  vi.stubGlobal("fetch", fetchMock);
  window.__VORLO_API__ = "http://127.0.0.1:4100";
  window.__VORLO_TOKEN__ = "tok";
  replies = [];
  sent = [];
});

afterEach(() => {
  vi.unstubAllGlobals();
  delete window.__VORLO_API__;
  delete window.__VORLO_TOKEN__;
});

function renderLogin(props: Partial<LoginScreenProps> = {}) {
  const all: LoginScreenProps = { initialUsername: "", expired: false, onBack: vi.fn(), onSignedIn: vi.fn(), ...props };
  render(<LoginScreen {...all} />);
  return { props: all, user: userEvent.setup() };
}

const username = () => screen.getByRole("textbox", { name: /Vorlo username/ });
const password = () => screen.getByLabelText("Password");
const signInButton = () => screen.getByRole("button", { name: "Sign in" });
const codeField = () => screen.getByRole("textbox", { name: "Code from the e-mail" });
const alertText = () => screen.getByRole("alert").textContent;

async function submitPassword(user: ReturnType<typeof userEvent.setup>, name = "  alice ", pass = " p w ") {
  await user.type(username(), name);
  await user.type(password(), pass);
  await user.click(signInButton());
}

describe("LoginScreen", () => {
  it("focuses the user name when none is known, the password when one is", () => {
    renderLogin();
    expect(username()).toHaveFocus();
    cleanup();
    renderLogin({ initialUsername: "alice" });
    expect(username()).toHaveValue("alice");
    expect(password()).toHaveFocus();
  });

  it("keeps Sign in disabled for a blank user name or an empty password", async () => {
    const { user } = renderLogin();
    await user.type(username(), "   ");
    await user.type(password(), "x");
    expect(signInButton()).toBeDisabled();
    await user.type(username(), "a");
    expect(signInButton()).toBeEnabled();
  });

  it("signs in: trimmed user name, password as typed, empty authenticator code", async () => {
    const reply = { status: "signed_in", vault_setup: true };
    replies = [[200, reply]];
    const { user, props } = renderLogin();
    await submitPassword(user);
    expect(sent).toEqual([{ path: "/api/account/login", body: { username: "alice", password: " p w ", totp_code: "" } }]);
    expect(props.onSignedIn).toHaveBeenCalledWith(reply);
  });

  it("asks for the authenticator code, then sends it trimmed with every later try", async () => {
    replies = [
      [200, { status: "totp_required" }],
      [401, { detail: "Code 2FA invalide." }],
      [200, { status: "signed_in" }],
    ];
    const { user, props } = renderLogin();
    await submitPassword(user, "alice", "pw");
    expect(alertText()).toBe("This account is protected by an authenticator app: enter its code.");
    const totp = screen.getByRole("textbox", { name: "Authenticator app code" });
    expect(totp).toHaveFocus();
    await user.type(totp, " 1234 ");
    await user.click(signInButton());
    expect(alertText()).toBe("Wrong code.");
    expect(screen.getByRole("textbox", { name: "Authenticator app code" })).toBeInTheDocument();
    await user.click(signInButton());
    expect(sent.map((s) => (s.body as { totp_code: string }).totp_code)).toEqual(["", "1234", "1234"]);
    expect(props.onSignedIn).toHaveBeenCalledOnce();
  });

  it("goes to the e-mail code step, which sends the code trimmed and the box", async () => {
    replies = [
      [200, { status: "otp_required" }],
      [200, { status: "signed_in" }],
    ];
    const { user, props } = renderLogin();
    await submitPassword(user);
    expect(codeField()).toHaveFocus();
    expect(screen.getByRole("checkbox", { name: "Remember this computer for 30 days" })).toBeChecked();
    const confirm = screen.getByRole("button", { name: "Confirm" });
    await user.type(codeField(), "12345");
    expect(confirm).toBeDisabled();
    await user.type(codeField(), "6");
    await user.click(screen.getByRole("checkbox"));
    await user.click(confirm);
    expect(sent[1]).toEqual({ path: "/api/account/verify-otp", body: { code: "123456", remember: false } });
    expect(props.onSignedIn).toHaveBeenCalledOnce();
  });

  it("keeps Confirm disabled for six spaces, and a new otp_required empties an old code", async () => {
    replies = [
      [200, { status: "otp_required" }],
      [200, { status: "otp_required" }],
    ];
    const { user } = renderLogin();
    await submitPassword(user);
    await user.type(codeField(), "      ");
    expect(screen.getByRole("button", { name: "Confirm" })).toBeDisabled();
    await user.click(screen.getByRole("button", { name: "Back" }));
    await user.click(signInButton());
    expect(codeField()).toHaveValue("");
  });

  it.each([
    ["no_pending_login returns to the password step", 400, "no_pending_login", "This code is no longer valid. Sign in again.", "password"],
    ["too many tries returns to the password step", 429, "Trop de tentatives, reconnectez-vous.", "This code is no longer valid. Sign in again.", "password"],
    ["another 429 stays on the code step", 429, "rate limited", "Too many attempts. Try again in a few minutes.", "otp"],
    ["a wrong code stays on the code step", 401, "Code incorrect.", "Wrong code.", "otp"],
  ])("%s", async (_, status, detail, text, step) => {
    replies = [
      [200, { status: "otp_required" }],
      [status, { detail }],
    ];
    const { user } = renderLogin();
    await submitPassword(user);
    await user.type(codeField(), "654321");
    await user.click(screen.getByRole("button", { name: "Confirm" }));
    expect(alertText()).toBe(text);
    if (step === "password") {
      expect(username()).toHaveValue("  alice ");
      expect(password()).toHaveValue(" p w ");
    } else {
      expect(codeField()).toHaveValue("654321");
    }
  });

  it("shows the engine text when the engine does not answer, and is usable again", async () => {
    const { user } = renderLogin();
    await submitPassword(user);
    expect(alertText()).toBe("The engine isn't answering. Try again in a moment.");
    expect(signInButton()).toBeEnabled();
  });

  it("sends once while a request is under way", async () => {
    let release!: (r: Response) => void;
    fetchMock.mockImplementationOnce(async (url: string, init: RequestInit) => {
      sent.push({ path: new URL(url).pathname, body: JSON.parse(String(init.body)) });
      return new Promise<Response>((resolve) => (release = resolve));
    });
    const { user } = renderLogin();
    await submitPassword(user, "alice", "pw");
    expect(screen.getByRole("button", { name: "Signing in…" })).toBeDisabled();
    await user.type(password(), "{Enter}");
    expect(sent).toHaveLength(1);
    await act(async () => release(new Response(JSON.stringify({ status: "otp_required" }))));
    await waitFor(() => expect(codeField()).toBeInTheDocument());
  });
});
