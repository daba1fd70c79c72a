import { describe, expect, it } from "vitest";
import { ApiError } from "../../api/client";
import { endsPendingLogin, loginErrorText } from "./loginErrorText";

const fr = (f: string) => f;
const en = (_: string, e: string) => e;

describe("loginErrorText", () => {
  it.each([
    ["engine did not answer", new TypeError("Failed to fetch"), "Le moteur ne répond pas. Réessayez dans un instant.", "The engine isn't answering. Try again in a moment."],
    ["cloud unreachable", new ApiError(502, "cloud_unreachable"), "Vorlo Cloud ne répond pas. Vérifiez votre connexion à Internet.", "Vorlo Cloud isn't answering. Check your Internet connection."],
    ["bad credentials", new ApiError(401, "Invalid credentials"), "Identifiant ou mot de passe incorrect.", "Wrong username or password."],
    ["e-mail not verified", new ApiError(403, "email_not_verified"), "Confirmez d'abord votre adresse e-mail avec le lien reçu, puis reconnectez-vous.", "Confirm your e-mail address with the link you received first, then sign in again."],
    ["wrong authenticator code", new ApiError(401, "Code 2FA invalide."), "Code incorrect.", "Wrong code."],
    ["wrong e-mail code", new ApiError(401, "Code incorrect."), "Code incorrect.", "Wrong code."],
    ["no pending sign-in", new ApiError(400, "no_pending_login"), "Ce code n'est plus valable. Reconnectez-vous.", "This code is no longer valid. Sign in again."],
    ["expired code", new ApiError(400, "Code expiré ou invalide."), "Ce code n'est plus valable. Reconnectez-vous.", "This code is no longer valid. Sign in again."],
    ["too many tries, with a 429: the message wins", new ApiError(429, "Trop de tentatives, reconnectez-vous."), "Ce code n'est plus valable. Reconnectez-vous.", "This code is no longer valid. Sign in again."],
    ["disabled account", new ApiError(403, "Compte désactivé."), "Ce compte est désactivé.", "This account is disabled."],
    ["429 with another message", new ApiError(429, "slow down"), "Trop de tentatives. Réessayez dans quelques minutes.", "Too many attempts. Try again in a few minutes."],
    ["messages compare exactly", new ApiError(401, "invalid credentials"), "invalid credentials", "invalid credentials"],
    ["500 without a message keeps its fallback", new ApiError(500, "Erreur 500"), "Erreur 500", "Erreur 500"],
  ])("%s", (_, error, french, english) => {
    expect(loginErrorText(error, fr)).toBe(french);
    expect(loginErrorText(error, en)).toBe(english);
  });
});

describe("endsPendingLogin", () => {
  it.each([
    [new ApiError(400, "no_pending_login"), true],
    [new ApiError(400, "Trop de tentatives, reconnectez-vous."), true],
    [new ApiError(429, "Trop de tentatives"), true],
    [new ApiError(429, "slow down"), false],
    [new ApiError(401, "Code incorrect."), false],
    [new Error("no_pending_login"), false],
  ])("%o → %s", (error, ends) => {
    expect(endsPendingLogin(error)).toBe(ends);
  });
});
