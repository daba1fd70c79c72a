import type { SetupViewProps } from "../../frame/viewProps";
import { SetupCloud } from "./SetupCloud";
import { SetupLocal } from "./SetupLocal";
import "./connect.css";

/** How the assistants reach the memory: on this computer, or through the cloud account. */
export function SetupView({ cloud }: SetupViewProps) {
  return (
    <div className="app-scroll flex-1 min-h-0" data-screen="setup">
      <div className="app-page">{cloud ? <SetupCloud /> : <SetupLocal />}</div>
    </div>
  );
}
