export declare function auditLetter(host: Element, options: { allowedTags: readonly string[]; allowRemote: boolean; host?: boolean }): string[];
