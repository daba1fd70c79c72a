import { useRef, useState, type FormEvent, type ReactNode } from "react";
import { openExternal } from "../../api/bridge";
import { localApi } from "../../api/client";
import { SIGNUP_URL, SITE_NAME } from "../../api/settings";
import type { LoginScreenProps, SignInReply } from "../../frame/viewProps";
import { useAppText } from "../../i18n/AppLang";
import { Button, ErrorLine } from "../../kit";
import { endsPendingLogin, loginErrorText } from "./loginErrorText";
import { LinkButton, WelcomeFrame } from "./WelcomeFrame";

type Step = "password" | "otp";

const CODE_LENGTH = 6;

function Field({ label, aside, children }: { label: string; aside?: string; children: ReactNode }) {
  return (
    <label className="wl-field">
      <span className="wl-label">
        {label}
        {aside && <span className="wl-aside"> {aside}</span>}
      </span>
      {children}
    </label>
  );
}

interface CodeInputProps {
  className: string;
  name: string;
  value: string;
  onChange: (value: string) => void;
}

/** Focuses a field once, when it appears (a page autofocuses only its first field, once). */
const focusOnMount = (field: HTMLInputElement | null) => field?.focus();

/** A six-digit code field, focused when it appears. */
function CodeInput({ className, name, value, onChange }: CodeInputProps) {
  return (
    <input
      className={className}
      name={name}
      inputMode="numeric"
      autoComplete="one-time-code"
      maxLength={CODE_LENGTH}
      required
      ref={focusOnMount}
      value={value}
      onChange={(e) => onChange(e.target.value)}
    />
  );
}

function post(path: string, body: Record<string, unknown>) {
  return localApi<SignInReply | null>(path, { method: "POST", body: JSON.stringify(body) });
}

/** Cloud sign-in: user name and password, then an authenticator or e-mail code when asked. */
export function LoginScreen({ initialUsername = "", expired, onBack, onSignedIn }: LoginScreenProps) {
  const t = useAppText();
  const [step, setStep] = useState<Step>("password");
  const [username, setUsername] = useState(initialUsername);
  const [password, setPassword] = useState("");
  const [totpNeeded, setTotpNeeded] = useState(false);
  const [totpCode, setTotpCode] = useState("");
  const [emailCode, setEmailCode] = useState("");
  const [remember, setRemember] = useState(true);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const sending = useRef(false);

  const handleReply = (reply: SignInReply | null) => {
    const status = reply?.status;
    if (status === "signed_in") {
      onSignedIn(reply!);
    } else if (status === "otp_required") {
      setEmailCode("");
      setStep("otp");
    } else {
      setTotpNeeded(true);
      setError(
        t(
          "Ce compte est protégé par une application d'authentification : saisissez son code.",
          "This account is protected by an authenticator app: enter its code.",
        ),
      );
    }
  };

  const send = async (event: FormEvent) => {
    event.preventDefault();
    if (sending.current) return;
    sending.current = true;
    setBusy(true);
    setError("");
    const from = step;
    try {
      const reply =
        from === "password"
          ? await post("/account/login", {
              username: username.trim(),
              password,
              totp_code: totpNeeded ? totpCode.trim() : "",
            })
          : await post("/account/verify-otp", { code: emailCode.trim(), remember });
      handleReply(reply);
    } catch (failure) {
      setError(loginErrorText(failure, t));
      if (from === "otp" && endsPendingLogin(failure)) setStep("password");
    } finally {
      sending.current = false;
      setBusy(false);
    }
  };

  const back = () => {
    setStep("password");
    setError("");
  };

  const errorLine = error && <ErrorLine message={error} />;
  const title = <h1 className="wl-title">{t("Se connecter à Vorlo Cloud", "Sign in to Vorlo Cloud")}</h1>;

  if (step === "otp") {
    return (
      <WelcomeFrame screen="login">
        {title}
        <p className="wl-lead">{t("Un code à 6 chiffres vient de vous être envoyé par e-mail.", "A 6-digit code has just been sent to you by e-mail.")}</p>
        <form key={step} className="wl-form" onSubmit={send}>
          <Field label={t("Code reçu par e-mail", "Code from the e-mail")}>
            <CodeInput className="k-input wl-code" name="otp_code" value={emailCode} onChange={setEmailCode} />
          </Field>
          <label className="set-check">
            <input type="checkbox" checked={remember} onChange={(e) => setRemember(e.target.checked)} />
            <span>{t("Se souvenir de cet ordinateur pendant 30 jours", "Remember this computer for 30 days")}</span>
          </label>
          {errorLine}
          <div className="wl-submit">
            <Button type="submit" variant="primary" disabled={busy || emailCode.trim().length < CODE_LENGTH}>
              {busy ? t("Vérification…", "Checking…") : t("Valider", "Confirm")}
            </Button>
          </div>
        </form>
        <div className="wl-links">
          <LinkButton onClick={back}>{t("Retour", "Back")}</LinkButton>
        </div>
      </WelcomeFrame>
    );
  }

  return (
    <WelcomeFrame screen="login">
      {title}
      <p className="wl-lead">
        {expired
          ? t(
              "Votre session a expiré. Reconnectez-vous pour retrouver la mémoire de votre compte.",
              "Your session has expired. Sign in again to open your account's memory.",
            )
          : t("Avec votre identifiant Vorlo et votre mot de passe.", "With your Vorlo username and password.")}
      </p>
      <form key={step} className="wl-form" onSubmit={send}>
        <Field label={t("Identifiant Vorlo", "Vorlo username")} aside={t("(pas votre e-mail)", "(not your e-mail)")}>
          <input
            className="k-input"
            name="username"
            autoComplete="username"
            autoCapitalize="none"
            spellCheck={false}
            required
            ref={initialUsername === "" ? focusOnMount : undefined}
            value={username}
            onChange={(e) => setUsername(e.target.value)}
          />
        </Field>
        <Field label={t("Mot de passe", "Password")}>
          <input
            className="k-input"
            type="password"
            name="password"
            autoComplete="current-password"
            required
            ref={initialUsername !== "" ? focusOnMount : undefined}
            value={password}
            onChange={(e) => setPassword(e.target.value)}
          />
        </Field>
        {totpNeeded && (
          <Field label={t("Code de l'application d'authentification", "Authenticator app code")}>
            <CodeInput className="k-input" name="totp_code" value={totpCode} onChange={setTotpCode} />
          </Field>
        )}
        {errorLine}
        <div className="wl-submit">
          <Button type="submit" variant="primary" disabled={busy || username.trim() === "" || password === ""}>
            {busy ? t("Connexion…", "Signing in…") : t("Se connecter", "Sign in")}
          </Button>
        </div>
      </form>
      <div className="wl-links">
        <LinkButton onClick={() => openExternal(SIGNUP_URL)}>{t("Créer un compte", "Create an account")}</LinkButton>
        <span className="wl-dot" aria-hidden="true">
          ·
        </span>
        <LinkButton onClick={onBack}>{t("Retour", "Back")}</LinkButton>
      </div>
      <p className="wl-note">
        {t(
          `Le compte se crée sur ${SITE_NAME} (vérification de l'e-mail, phrase de récupération). Revenez ensuite ici pour vous connecter.`,
          `Accounts are created on ${SITE_NAME} (e-mail check, recovery phrase). Then come back here to sign in.`,
        )}
      </p>
    </WelcomeFrame>
  );
}
