export declare function inspectLetter(host: Element, options: { allowedTags: readonly string[]; allowRemote: boolean; host?: boolean }): string[];
