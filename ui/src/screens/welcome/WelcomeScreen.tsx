import { openExternal } from "../../api/bridge";
import { SIGNUP_URL } from "../../api/settings";
import type { WelcomeScreenProps } from "../../frame/viewProps";
import { useAppText } from "../../i18n/AppLang";
import { Card, cx } from "../../kit";
import { LinkButton, WelcomeFrame } from "./WelcomeFrame";

interface ChoiceProps {
  busy: boolean;
  onChoose: () => void;
  tag: string;
  heading: string;
  text: string;
}

function Choice({ busy, onChoose, tag, heading, text }: ChoiceProps) {
  return (
    <Card
      interactive
      role="button"
      tabIndex={0}
      aria-disabled={busy}
      className={cx("wl-choice", busy && "wl-choice--off")}
      onClick={() => {
        if (!busy) onChoose();
      }}
    >
      <span className="wl-tag">{tag}</span>
      <h2>{heading}</h2>
      <p>{text}</p>
    </Card>
  );
}

/** First run: keep the memory on this computer, or sign in to the cloud account. */
export function WelcomeScreen({ busy, onLocal, onCloud }: WelcomeScreenProps) {
  const t = useAppText();
  return (
    <WelcomeFrame screen="welcome">
      <h1 className="wl-title">{t("Bienvenue", "Welcome")}</h1>
      <p className="wl-lead">
        {t(
          "Choisissez où vit la mémoire de vos IA. Vous pourrez changer plus tard dans Réglages.",
          "Choose where your AIs' memory lives. You can change this later in Settings.",
        )}
      </p>
      <div className="wl-choices">
        <Choice
          busy={busy}
          onChoose={onLocal}
          tag={t("Gratuit · sans compte", "Free · no account")}
          heading={t("Utiliser Vorlo sur cet ordinateur", "Use Vorlo on this computer")}
          text={t("Votre mémoire reste sur cette machine. Rien ne part sur Internet.", "Your memory stays on this machine. Nothing goes online.")}
        />
        <Choice
          busy={busy}
          onChoose={onCloud}
          tag={t("Compte Vorlo", "Vorlo account")}
          heading={t("Se connecter à Vorlo Cloud", "Sign in to Vorlo Cloud")}
          text={t(
            "Retrouvez la mémoire de votre compte, la même sur tous vos appareils.",
            "Open your account's memory, the same on all your devices.",
          )}
        />
      </div>
      <p className="wl-foot">
        {t("Pas encore de compte ? ", "No account yet? ")}
        <LinkButton onClick={() => openExternal(SIGNUP_URL)}>{t("Créer un compte", "Create an account")}</LinkButton>
      </p>
    </WelcomeFrame>
  );
}
