import type { ReactNode } from "react";

/** The layout shared by the route error page and the not-found page (French only). */
export function ErrorPage({ title, lead, action }: { title: string; lead: ReactNode; action: ReactNode }) {
  return (
    <div className="err-page">
      <div className="err-box">
        <h1>{title}</h1>
        <p>{lead}</p>
        {action}
      </div>
    </div>
  );
}
