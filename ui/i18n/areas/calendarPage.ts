// Texts added with this area's screens; kept apart so areas grow without touching one another.
export const es: Readonly<Record<string, string>> = {};
export const en: Readonly<Record<string, string>> = {};
