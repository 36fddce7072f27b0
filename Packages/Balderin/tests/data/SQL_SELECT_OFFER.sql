SELECT *
FROM "Offer"
WHERE Offer_ID = :id
