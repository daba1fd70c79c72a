import type { CloudViewProps } from "../../frame/viewProps";
import { CloudAccount } from "./CloudAccount";
import { CloudOffer } from "./CloudOffer";
import "../connect/connect.css";

/** The signed-in account and its plan, or what the paid hosting adds. */
export function CloudView({ cloud, account, plan, onSignIn }: CloudViewProps) {
  return (
    <div className="app-scroll flex-1 min-h-0" data-screen="cloud">
      <div className="app-page">
        {cloud ? <CloudAccount username={account?.username ?? ""} plan={plan} /> : <CloudOffer onSignIn={onSignIn} />}
      </div>
    </div>
  );
}
