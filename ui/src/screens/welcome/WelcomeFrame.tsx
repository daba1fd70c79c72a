import type { ReactNode } from "react";
import { AppLogo } from "../../kit";
import "./welcome.css";

/** The full page that holds the welcome and sign-in screens. */
export function WelcomeFrame({ screen, children }: { screen: string; children?: ReactNode }) {
  return (
    <div className="s-site s-app app-scope wl-frame" data-screen={screen}>
      <div className="wl-column">
        <div className="wl-brand">
          <AppLogo width={26} height={22} />
          <span>Vorlo</span>
        </div>
        {children}
      </div>
    </div>
  );
}

/** A text-coloured, underlined button that reads as a link. */
export function LinkButton({ onClick, children }: { onClick: () => void; children?: ReactNode }) {
  return (
    <button type="button" className="wl-link" onClick={onClick}>
      {children}
    </button>
  );
}
