import type { HTMLAttributes, KeyboardEvent } from "react";
import { cx } from "./cx";

export interface CardProps extends HTMLAttributes<HTMLDivElement> {
  interactive?: boolean;
}

export function Card({ interactive, className, onKeyDown, ...rest }: CardProps) {
  const handleKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    onKeyDown?.(event);
    if (event.defaultPrevented || rest.role !== "button" || event.target !== event.currentTarget) return;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      event.currentTarget.click();
    }
  };
  return (
    <div className={cx("k-card", interactive && "k-card--interactive", className)} onKeyDown={handleKeyDown} {...rest} />
  );
}
